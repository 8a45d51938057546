/*
 * Turns a PopupLook into sprites and labels: the frame is centred on the popup, while both buttons
 * and the message lines hang on the frame, so their coordinates are measured on it rather than on
 * the screen.
 */
#include "game/overlays/confirm_popup.h"

#include "engine/label.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/layout.h"

namespace {
constexpr float kMessageFontSize = 50;
constexpr engine::Color3 kMessageColour{166, 0, 69};
constexpr engine::Vec2 kFirstLineAt{382.5f, 310.5f};
constexpr engine::Vec2 kSecondLineAt{382.5f, 211.5f};

void addMessageLine(engine::Node* frame, const char* text, engine::Vec2 at) {
    // A look without messages, such as ExitPopup's, passes null here and gets no label.
    if (!text) return;
    engine::TextLayout layout; // no fixed dimensions, left and top aligned
    layout.align = engine::TextAlign::Left;
    layout.valign = engine::TextVAlign::Top;
    engine::Label* label =
        engine::Label::create(text, assets::fonts::kFont, kMessageFontSize, layout);
    if (!label) return;
    label->setColor(kMessageColour);
    label->setPosition(at);
    frame->addChild(label);
}
} // namespace

PopupParts buildPopup(engine::Node* popup, const PopupLook& look) {
    engine::Size design = windowDesignSize();
    PopupParts parts;
    parts.popupFrame =
        createSprite(popup, look.frame, {design.width / 2, design.height / 2}, 0, 1, 1);
    parts.noButton = createSprite(parts.popupFrame, look.noButton, look.noAt, 0, 1, 1);
    parts.yesButton = createSprite(parts.popupFrame, look.yesButton, look.yesAt, 0, 1, 1);
    addMessageLine(parts.popupFrame, look.firstLine, kFirstLineAt);
    addMessageLine(parts.popupFrame, look.secondLine, kSecondLineAt);
    // Skipped when the look leaves ownTag at kNoTag, so such a popup's tag is not touched here.
    if (look.ownTag != engine::kNoTag) popup->setTag(look.ownTag);
    return parts;
}
