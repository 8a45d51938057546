// Transforms, coordinate conversions, bounding boxes, rectangle tests, drawing order.
#include "fixture.h"

#include "engine/draw_list.h"

#include <string>
#include <vector>

namespace core_test {
namespace {

using Geometry = EngineTest;

TEST_F(Geometry, PositiveRotationTurnsClockwise) {
    // The node keeps position (0, 0) and no size, so the world point is the turn alone: (1, 0)
    // goes to (0, -1) and (0, 1) to (1, 0).
    Node* n = Node::create();
    n->setRotation(90);
    // A point to the right of the node ends up below it on screen (y up).
    expectNear(n->convertToWorldSpace({1, 0}), {0, -1});
    expectNear(n->convertToWorldSpace({0, 1}), {1, 0});
}

TEST_F(Geometry, LayersScaleAboutTheirAnchorScenesShrinkTowardsTopEdge) {
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->contentSize(), Size(768, 1024));
    // Each y becomes 512 + 0.8 * (y - 512), so the bottom edge goes to 102.4, the centre stays at
    // 512 and the top edge goes to 921.6. The node-space check further down runs the same mapping
    // backwards.
    layer->setScaleY(0.8f); // squashed about the centre
    expectNear(layer->convertToWorldSpace({0, 0}), {0, 102.4f});
    expectNear(layer->convertToWorldSpace({384, 512}), {384, 512});
    expectNear(layer->convertToWorldSpace({0, 1024}), {0, 921.6f});
    expectNear(layer->convertToNodeSpace({0, 102.4f}), {0, 0});

    Scene* scene = Scene::create();
    // With the anchor on the top edge, y = 1024 is the fixed line, and the bottom edge rises by
    // the whole loss of height: 1024 - 0.8 * 1024 = 204.8.
    scene->setAnchorPoint({0.5f, 1});
    scene->setScaleY(0.8f);
    expectNear(scene->convertToWorldSpace({0, 1024}), {0, 1024});
    expectNear(scene->convertToWorldSpace({0, 0}), {0, 204.8f});

    // Position stays the bottom-left corner of the unscaled layer.
    Layer* moved = Layer::create();
    // The centre anchor is only the pivot for scale here and does not shift the layer. The plain
    // node in the next test differs: there the position is where the anchor lands.
    moved->setPosition(10, 20);
    expectNear(moved->convertToWorldSpace({0, 0}), {10, 20});
}

TEST_F(Geometry, NegativeScaleMirrorsChildrenButNotTheBox) {
    Node* n = Node::create();
    n->setContentSize({10, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(100, 100);
    // Size 10 x 20 with a centre anchor at (100, 100) gives a box from (95, 90) to (105, 110).
    Rect before = n->boundingBox();
    n->setScaleX(-1);
    // Mirroring swaps the left and right edges. The box must sort them again, or it would come out
    // with a width of -10.
    EXPECT_EQ(n->boundingBox(), before);
    Node* child = Node::create();
    child->setPosition(0, 0); // left edge of the parent's box
    // The child sits at the parent's local (0, 0), which is 5 left of the anchor. Scale -1 turns
    // that into 5 right, so x is 100 + 5 = 105, while y stays 100 - 10 = 90.
    n->addChild(child);
    expectNear(child->convertToWorldSpace({0, 0}), {105, 90});
}

TEST_F(Geometry, BoundingBoxes) {
    struct Case {
        const char* name;
        Vec2 anchor;
        float scaleX, scaleY, rotation;
        Rect want;
    };
    // The wanted boxes are for a 10 x 20 node whose anchor lands at (100, 100). A turn by angle t
    // gives width 10 * |cos t| + 20 * |sin t| and height 20 * |cos t| + 10 * |sin t|. At 3 degrees
    // the width is 9.98630 + 1.04672 = 11.03301, and half of it left of 100 gives the minimum x of
    // 94.48349.
    const Case cases[] = {
        {"plain", {0.5f, 0.5f}, 1, 1, 0, {95, 90, 10, 20}},
        {"quarter turn", {0.5f, 0.5f}, 1, 1, 90, {90, 95, 20, 10}},
        // Between quarter turns every corner counts (the title and play button rock by 3).
        {"rocked 3 degrees", {0.5f, 0.5f}, 1, 1, 3, {94.48349f, 89.75202f, 11.03301f, 20.49595f}},
        {"turned -30 degrees",
         {0.5f, 0.5f},
         1,
         1,
         -30,
         {90.66987f, 88.83975f, 18.66025f, 22.32051f}},
        {"scaled about anchor", {0, 0}, 2, 3, 0, {100, 100, 20, 60}},
        {"scale 0 collapses at the anchor", {0.5f, 0.5f}, 0, 0, 0, {100, 100, 0, 0}},
        {"scale 0 with corner anchor", {1, 1}, 0, 0, 30, {100, 100, 0, 0}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        n->setContentSize({10, 20});
        n->setAnchorPoint(c.anchor);
        n->setPosition(100, 100);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        Rect r = n->boundingBox();
        // The sine and cosine leave rounding errors, even at a quarter turn, so the edges are
        // compared within a tolerance and not with ==.
        EXPECT_NEAR(r.minX(), c.want.minX(), 1e-3);
        EXPECT_NEAR(r.minY(), c.want.minY(), 1e-3);
        EXPECT_NEAR(r.size.width, c.want.size.width, 1e-3);
        EXPECT_NEAR(r.size.height, c.want.size.height, 1e-3);
    }
}

TEST_F(Geometry, RectangleTestsAreInclusive) {
    const Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.containsPoint({10, 10}));
    EXPECT_TRUE(r.containsPoint({0, 5}));
    EXPECT_FALSE(r.containsPoint({10.01f, 5}));
    // The two rectangles share just the point (10, 10), which is enough because the edges count as
    // part of both.
    EXPECT_TRUE(r.intersectsRect({10, 10, 5, 5})); // corners touch
    EXPECT_FALSE(r.intersectsRect({10.5f, 0, 5, 5}));
    // The corner (10, 10) is the nearest point of the rectangle, 3 across and 4 up from the
    // centre, so the distance is exactly 5. The next line shows that a slightly smaller radius
    // misses.
    EXPECT_TRUE(r.intersectsCircle({13, 14}, 5)); // corner exactly at the radius (3-4-5)
    EXPECT_FALSE(r.intersectsCircle({13, 14}, 4.99f));
    EXPECT_TRUE(r.intersectsCircle({5, 5}, 0)); // centre inside
    // A node with scale 0 has such a box. With inclusive edges it still contains its own single
    // point.
    Rect zero{100, 100, 0, 0};
    EXPECT_TRUE(zero.containsPoint({100, 100}));
}

TEST_F(Geometry, AffineInverseAndComposition) {
    // A turn combined with unequal scales makes a, b, c and d all nonzero, so a mistake in any of
    // them shows up in the product. Neither scale is 0, which the inverse needs in order to exist.
    Affine t = Affine::translation(5, -3) * Affine::rotation(33) * Affine::scale(2, 0.5f);
    Affine id = t * t.inverted();
    EXPECT_NEAR(id.a, 1, 1e-5);
    EXPECT_NEAR(id.b, 0, 1e-5);
    EXPECT_NEAR(id.c, 0, 1e-5);
    EXPECT_NEAR(id.d, 1, 1e-5);
    EXPECT_NEAR(id.tx, 0, 1e-5);
    EXPECT_NEAR(id.ty, 0, 1e-5);
    expectNear(t.inverted().apply(t.apply({7, 9})), {7, 9});
}

TEST_F(Geometry, ViewToDesignIsExactFitPerAxis) {
    Director& d = Director::instance();
    // The design is 768 x 1024, so each axis gets its own factor, and y also flips because view y
    // grows downwards. View (540, 600) gives x = 540 * 768 / 1080 = 384 and y = 1024 - 600 * 1024
    // / 2400 = 768.
    d.setWindowSize({1080, 2400}); // not the design's aspect ratio
    expectNear(d.viewToDesign({0, 0}), {0, 1024});
    expectNear(d.viewToDesign({1080, 2400}), {768, 0});
    expectNear(d.viewToDesign({540, 600}), {384, 768});
    expectNear(d.designToView(d.viewToDesign({123, 456})), {123, 456});

    Scene* scene = runScene();
    // Squashing about the centre lifts the content's bottom edge to design y 102.4. That is a
    // tenth of the height, so in the view it lies at 2400 - 240 = 2160, which the layer must read
    // as its own y = 0.
    scene->setScaleY(0.8f);
    Layer* layer = Layer::create();
    scene->addChild(layer);
    // Bottom of the window lands at the bottom of the squashed scene's content.
    expectNear(layer->convertViewToNodeSpace({0, 2400 - 0.1f * 2400}), {0, 0}, 0.01f);
}

// Records the order in which nodes draw.
struct Recorder : Node {
    // One list for all recorders, so that a whole tree writes a single sequence. It outlives a
    // test and must be cleared before a visit.
    static inline std::vector<std::string> order;
    std::string label;
    void draw(DrawContext&, const Affine&) override { order.push_back(label); }
};

Recorder* recorder(const std::string& label) {
    Recorder* r = createNode<Recorder>();
    r->label = label;
    return r;
}

TEST_F(Geometry, DrawOrderFollowsZOrderThenAddition) {
    Recorder::order.clear();
    Recorder* root = recorder("root");
    root->addChild(recorder("b0"), 0);
    root->addChild(recorder("neg"), -1);
    root->addChild(recorder("a2"), 2);
    root->addChild(recorder("c0"), 0);
    // Hiding a node hides its whole subtree, so neither this label nor the child's appears in the
    // expected order, although z = 1 would put them between "moved" and "a2".
    Recorder* hidden = recorder("hidden");
    hidden->addChild(recorder("hiddenChild"));
    hidden->setVisible(false);
    root->addChild(hidden, 1);
    Recorder* moved = recorder("moved");
    root->addChild(moved, 5);
    root->reorderChild(moved, 0); // now last among the z = 0 children

    DrawList list;
    DrawContext ctx(list);
    // Children below 0 come before the node itself, the others after it, in rising z and then in
    // order of addition. The visit is called directly, so no frame has to run.
    root->visit(ctx, Affine::identity());
    EXPECT_EQ(Recorder::order,
              (std::vector<std::string>{"neg", "root", "b0", "c0", "moved", "a2"}));
}

TEST_F(Geometry, HierarchyEdgeCases) {
    Scene* scene = runScene();
    Node* a = Node::create();
    scene->addChild(a, 3, 42);
    EXPECT_EQ(scene->getChildByTag(42), a);
    EXPECT_EQ(scene->getChildByTag(7), nullptr);
    EXPECT_EQ(a->parentAs<Scene>(), scene);
    // The parent exists but is not a Recorder: a parent of another type gives null and not a
    // wrongly typed pointer.
    EXPECT_EQ(a->parentAs<Recorder>(), nullptr);
    EXPECT_EQ(a->scene(), scene);
    EXPECT_TRUE(a->isRunning());

    Node* other = Node::create();
    {
        MisuseLog misuse;
        scene->addChild(a); // already has a parent: ignored
        EXPECT_EQ(misuse.lines.size(), 1u);
    }
    // These three calls have nothing to act on and must leave the children as they are. The count
    // of 1 below also proves that the second addChild above made no duplicate.
    scene->removeChild(other); // not a child
    scene->removeChildByTag(7);
    scene->addChild(nullptr);
    EXPECT_EQ(scene->children().size(), 1u);

    a->removeFromParent();
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(scene->getChildByTag(42), nullptr);
}

} // namespace
} // namespace core_test
