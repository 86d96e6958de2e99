// TrueType text. The picture of the text is rendered (in white) when the text or the
// alignment changes, at once, in setString (while the director's frames are not drawn or its
// scene changes wait for their pictures, a one-line text's picture waits for its first draw;
// its size is known at once all the same); the colour is applied as a tint when drawing, so
// changing it renders nothing. Setting the same text every frame costs nothing. The picture
// is rendered again too when a renderer of another generation draws it (the pixels are not
// kept once the device texture exists). Lines of a text with "\n" are centred by default.
// The anchor point is the centre.
#pragma once

#include <string>

#include "platform/Sprite.h"

namespace stage {

enum class TextAlignment { Left, Center, Right };

class Label : public Node {
public:
    // fontFile is relative to the asset root. A missing font leaves the label empty with one
    // console line; it never returns null.
    static Label* create(const std::string& text, const std::string& fontFile, float fontSize);
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setColor(const Color3B& c) override;
    void setAlignment(TextAlignment a);            // of the lines of a multi-line text
    float getFontSize() const { return m_fontSize; }
    unsigned getRenderCount() const { return m_renderCount; }   // pictures made so far
    bool isEmptyPicture() const;                   // true when there is nothing to show (yet)

    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t displayedOpacity) override;

protected:
    Label() = default;
    bool initLabel(const std::string& text, const std::string& fontFile, float fontSize);
    void measure();                                // content size of the current text
    void renderIfDirty();
    void renderUnlessUnseen();                     // renderIfDirty, unless no frame will show it

    std::string m_text, m_fontPath;
    float m_fontSize = 0;
    TextAlignment m_alignment = TextAlignment::Center;
    void* m_font = nullptr;                        // shared font handle (one per file)
    int points() const;                            // the size the font is set to for this label
    void* m_surface = nullptr;                     // rendered text
    void* m_device = nullptr;
    Renderer* m_deviceOwner = nullptr;
    unsigned m_deviceGeneration = 0;
    int m_pictureWidth = 0, m_pictureHeight = 0;
    void releasePicture();
    bool m_dirty = true;
    unsigned m_renderCount = 0;
};

}  // namespace stage
