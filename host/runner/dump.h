// Text views of the scene graph for traces and dumps.
#pragma once

#include <string>
#include <typeinfo>

namespace engine {
class Node;
class Scene;
} // namespace engine

namespace runner {

// Demangled class name without its namespace: "engine::Sprite" -> "Sprite".
std::string className(const std::type_info& type);
// Class name of a node's dynamic type; "" for null.
std::string nodeClassName(const engine::Node* node);
// What a scene is called in the trace: the class of its first child, else of the scene.
std::string sceneName(const engine::Scene* scene);

// A number with at most two decimals and no trailing zeros: 1, 0.5, -12.25.
std::string formatNumber(double v);

// One line per node, parent before its children, children in drawing order, two spaces of
// indentation per depth:
//   TYPE "PICTURE" pos=X,Y scale=SX,SY rot=R op=O tint=R,G,B vis=0|1 z=Z tag=T act=N
std::string dumpTree(const engine::Node* root);

} // namespace runner
