/*
 * Builds the short texts that describe nodes, scenes and numbers. dumpTree() walks the tree depth
 * first and appends each node's line to one shared string, putting the line together from the
 * class name, the picture and numbers trimmed by formatNumber(). The nodes are only read.
 */
#include "host/runner/dump.h"

#include "engine/files.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace runner {

std::string className(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter; if it fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop the namespace: the last "::" outside template arguments.
    int depth = 0;
    // For "a::B<c::D>" only the first "::" is at depth 0, so cut becomes 3 and "B<c::D>" remains.
    size_t cut = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
            cut = i + 2;
    }
    return name.substr(cut);
}

std::string nodeClassName(const engine::Node* node) {
    return node ? className(typeid(*node)) : std::string();
}

std::string sceneName(const engine::Scene* scene) {
    if (!scene) return "";
    const auto& children = scene->children();
    return children.empty() ? nodeClassName(scene) : nodeClassName(children.front());
}

std::string formatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // "inf" has no point and is left alone. "100.00" loses its zeros up to the point, then the
    // point itself, so the zeros of the whole part survive.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // -0.001 prints as "-0.00", which the trimming leaves as "-0".
    if (s == "-0") s = "0";
    return s;
}

namespace {

std::string pictureOf(const engine::Node* node) {
    if (auto* label = dynamic_cast<const engine::Label*>(node)) return label->text();
    auto* sprite = dynamic_cast<const engine::Sprite*>(node);
    if (!sprite || !sprite->texture()) return "";
    // The name the game used: a picture found in an asset folder is shown relative to it.
    const std::string& path = sprite->texture()->path();
    // The first folder that is a prefix of the path wins. An empty entry would match every path
    // and end the search early.
    for (const std::string& folder : engine::assetSearchPath())
        if (!folder.empty() && path.rfind(folder, 0) == 0) return path.substr(folder.size());
    return path;
}

void dumpNode(const engine::Node* node, int depth, std::string& out) {
    out.append(size_t(depth) * 2, ' ');
    engine::Vec2 p = node->position();
    engine::Color3 c = node->color();
    out += nodeClassName(node) + " \"" + pictureOf(node) + "\" pos=" + formatNumber(p.x) + "," +
           formatNumber(p.y) + " scale=" + formatNumber(node->scaleX()) + "," +
           formatNumber(node->scaleY()) + " rot=" + formatNumber(node->rotation()) +
           " op=" + std::to_string(node->opacity()) + " tint=" + std::to_string(c.r) + "," +
           std::to_string(c.g) + "," + std::to_string(c.b) +
           " vis=" + (node->isVisible() ? "1" : "0") + " z=" + std::to_string(node->zOrder()) +
           " tag=" + std::to_string(node->tag()) +
           " act=" + std::to_string(node->numberOfRunningActions()) + "\n";
    for (const engine::Node* child : node->children()) dumpNode(child, depth + 1, out);
}

} // namespace

std::string dumpTree(const engine::Node* root) {
    std::string out;
    // dumpNode() dereferences its node unchecked, so a null root must stop here.
    if (root) dumpNode(root, 0, out);
    return out;
}

} // namespace runner
