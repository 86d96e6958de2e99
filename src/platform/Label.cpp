// TrueType labels through SDL_ttf.
//
// The text is rendered in white, once per change of text or alignment; the node's colour
// tints the picture when it is drawn. Fonts are opened once per file and size and shared.
#include "platform/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#define STAGE_TEXT_ENGINE_OPENED_LATE 1
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Director.h"
#include "platform/FileUtils.h"
#include "platform/Renderer.h"

namespace stage {

namespace {

// The text engine's calls. On the desktop its library is opened with the first font, not with
// the game: it and the font libraries under it take milliseconds to load, and the first frame's
// text is made on a thread beside the window while SDL starts. Elsewhere it is linked in.
struct TextEngine {
    decltype(&TTF_WasInit) wasInit;
    decltype(&TTF_Init) init;
    decltype(&TTF_OpenFontRW) openFontRW;
    decltype(&TTF_SetFontSize) setFontSize;
    decltype(&TTF_SetFontWrappedAlign) setFontWrappedAlign;
    decltype(&TTF_SizeUTF8) sizeUTF8;
    decltype(&TTF_FontHeight) fontHeight;
    decltype(&TTF_FontLineSkip) fontLineSkip;
    decltype(&TTF_RenderUTF8_Blended) renderUTF8Blended;
    decltype(&TTF_RenderUTF8_Blended_Wrapped) renderUTF8BlendedWrapped;
};

#ifdef STAGE_TEXT_ENGINE_OPENED_LATE
const TextEngine* openTextEngine(std::string& error) {
    const char* const library = "libSDL2_ttf-2.0.so.0";
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);  // kept for the life of the process
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : library;
        return nullptr;
    }
    static TextEngine engine;
    bool complete = true;
    auto call = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
        if (!slot && complete) {
            complete = false;
            error = std::string(library) + " has no " + name;
        }
    };
    call(engine.wasInit, "TTF_WasInit");
    call(engine.init, "TTF_Init");
    call(engine.openFontRW, "TTF_OpenFontRW");
    call(engine.setFontSize, "TTF_SetFontSize");
    call(engine.setFontWrappedAlign, "TTF_SetFontWrappedAlign");
    call(engine.sizeUTF8, "TTF_SizeUTF8");
    call(engine.fontHeight, "TTF_FontHeight");
    call(engine.fontLineSkip, "TTF_FontLineSkip");
    call(engine.renderUTF8Blended, "TTF_RenderUTF8_Blended");
    call(engine.renderUTF8BlendedWrapped, "TTF_RenderUTF8_Blended_Wrapped");
    return complete ? &engine : nullptr;
}
#else
const TextEngine* openTextEngine(std::string&) {
    static const TextEngine engine{&TTF_WasInit,       &TTF_Init,       &TTF_OpenFontRW,
                                   &TTF_SetFontSize,   &TTF_SetFontWrappedAlign, &TTF_SizeUTF8,
                                   &TTF_FontHeight,    &TTF_FontLineSkip, &TTF_RenderUTF8_Blended,
                                   &TTF_RenderUTF8_Blended_Wrapped};
    return &engine;
}
#endif

// The engine, opened once (on whichever thread asks first); null, with the reason, when its
// library cannot be opened.
const TextEngine* textEngine(std::string* error = nullptr) {
    static std::string why;
    static const TextEngine* const engine = openTextEngine(why);
    if (error) *error = why;
    return engine;
}

// A font file is opened once and stays open for the life of the process; its sizes are set on
// it as labels use them (TTF_SetFontSize gives the glyphs a font opened at that size would).
// One open font per file and size would keep a face and a glyph cache for each of the dozen
// sizes the screens use.
// The file is read into memory whole when it is opened: the text engine reads glyphs from its
// font as it needs them, and from a file each of those reads would be a seek and a read of the
// disk (thousands of them a game, as sizes change and the glyph cache is emptied).
struct OpenFont {
    TTF_Font* font = nullptr;
    int points = 0;                                // the size set on it now
    std::vector<char> bytes;                       // the file, which the font reads from
};

// The whole file, or false when it cannot be read.
bool readFont(const std::string& path, std::vector<char>& bytes) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return false;
    const Sint64 size = SDL_RWsize(file);
    bool ok = size > 0 && size < (Sint64(1) << 30);
    if (ok) {
        bytes.resize(size_t(size));
        ok = SDL_RWread(file, bytes.data(), 1, bytes.size()) == bytes.size();
    }
    SDL_RWclose(file);
    return ok;
}

std::map<std::string, OpenFont>& openFonts() {
    static std::map<std::string, OpenFont>* fonts = new std::map<std::string, OpenFont>();
    return *fonts;
}

TTF_Font* sharedFont(const std::string& path, int size) {
    static std::set<std::string>* reported = new std::set<std::string>();
    auto found = openFonts().find(path);
    if (found != openFonts().end()) return found->second.font;
    std::string missing;
    const TextEngine* engine = textEngine(&missing);
    if (!engine || (!engine->wasInit() && engine->init() != 0)) {
        if (reported->insert("").second)
            std::fprintf(stderr, "stage: cannot start the text engine: %s\n",
                         engine ? TTF_GetError() : missing.c_str());
        return nullptr;
    }
    std::vector<char> bytes;
    TTF_Font* font = nullptr;
    if (!path.empty() && readFont(path, bytes)) {
        if (SDL_RWops* memory = SDL_RWFromConstMem(bytes.data(), int(bytes.size())))
            font = engine->openFontRW(memory, 1, size);
    }
    if (!font) {
        if (reported->insert(path).second && !FileUtils::getInstance()->isInMissingStore(path))
            std::fprintf(stderr, "stage: cannot load font %s (%s)\n", path.c_str(),
                         path.empty() ? "no file name" : TTF_GetError());
        return nullptr;  // asked again next time: the file may come
    }
    OpenFont& open = openFonts()[path];
    open.font = font;
    open.points = size;
    open.bytes = std::move(bytes);                 // the vector's storage moves with it, unchanged
    return font;
}

// The shared font of path at the given size, for the calls that follow.
TTF_Font* fontAt(const std::string& path, void* handle, int size) {
    TTF_Font* font = static_cast<TTF_Font*>(handle);
    if (!font) return nullptr;
    auto found = openFonts().find(path);
    if (found == openFonts().end() || found->second.font != font) return font;
    if (found->second.points != size && textEngine()->setFontSize(font, size) == 0) found->second.points = size;
    return font;
}

int ttfAlignment(TextAlignment a) {
    switch (a) {
        case TextAlignment::Left:
            return TTF_WRAPPED_ALIGN_LEFT;
        case TextAlignment::Right:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case TextAlignment::Center:
            break;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize) {
    Label* label = new Label();
    label->initLabel(text, fontFile, fontSize);
    label->autorelease();
    return label;
}

Label::~Label() {
    releasePicture();
}

bool Label::initLabel(const std::string& text, const std::string& fontFile, float fontSize) {
    Node::init();
    m_anchorPoint = Vec2(0.5f, 0.5f);
    m_fontPath = FileUtils::getInstance()->fullPathForFilename(fontFile);
    m_fontSize = fontSize;
    m_font = sharedFont(m_fontPath, points());
    m_text = text;
    m_dirty = true;
    measure();
    renderUnlessUnseen();
    return m_font != nullptr;
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;                    // measured already; its picture made or due
    m_text = text;
    m_dirty = true;
    measure();
    renderUnlessUnseen();
}

// While no frame is drawn, or while scene changes wait for their pictures (a new scene's
// labels are then rendered in the frames it waits, not where it is built), the picture of one
// line waits for the first draw: its measured size is the size its picture comes out at.
// Several lines are rendered at once, since the picture has the final word on their size.
void Label::renderUnlessUnseen() {
    const Director* director = Director::getInstance();
    if ((!director->framesDrawn() || director->getSceneChangeWait() > 0) && m_text.find('\n') == std::string::npos)
        return;
    renderIfDirty();
}

void Label::setColor(const Color3B& c) {
    Node::setColor(c);
}  // a tint: nothing to render

void Label::setAlignment(TextAlignment a) {
    if (a == m_alignment) return;
    m_alignment = a;
    if (m_text.find('\n') == std::string::npos) return;  // one line: nothing moves
    m_dirty = true;
    renderIfDirty();
}

bool Label::isEmptyPicture() const {
    return !m_surface && !m_device;
}

int Label::points() const {
    return std::max(1, int(std::lround(m_fontSize)));
}

void Label::measure() {
    TTF_Font* font = fontAt(m_fontPath, m_font, points());
    if (!font || m_text.empty()) {
        setContentSize(Size());
        return;
    }
    if (m_text.find('\n') == std::string::npos) {
        int w = 0, h = 0;
        textEngine()->sizeUTF8(font, m_text.c_str(), &w, &h);
        setContentSize(Size(float(w), float(h)));
        return;
    }
    // As the wrapped renderer lays it out: the widest line, one line skip per line but the
    // last, which is one font height.
    int widest = 0, lines = 0;
    size_t start = 0;
    while (true) {
        const size_t end = m_text.find('\n', start);
        const std::string line =
            m_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int w = 0, h = 0;
        textEngine()->sizeUTF8(font, line.c_str(), &w, &h);
        widest = std::max(widest, w);
        ++lines;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const int height = (lines - 1) * textEngine()->fontLineSkip(font) + textEngine()->fontHeight(font);
    setContentSize(Size(float(widest), float(height)));
}

void Label::releasePicture() {
    if (m_surface) SDL_FreeSurface(static_cast<SDL_Surface*>(m_surface));
    m_surface = nullptr;
    if (m_device) {
        if (Renderer* owner = Renderer::liveRendererWithGeneration(m_deviceGeneration))
            owner->destroyDeviceTexture(m_device);
    }
    m_device = nullptr;
    m_deviceOwner = nullptr;
    m_deviceGeneration = 0;
}

void Label::renderIfDirty() {
    if (!m_dirty) return;
    m_dirty = false;
    releasePicture();
    m_pictureWidth = m_pictureHeight = 0;
    TTF_Font* font = fontAt(m_fontPath, m_font, points());
    if (!font || m_text.empty()) return;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* picture;
    if (m_text.find('\n') == std::string::npos) {
        picture = textEngine()->renderUTF8Blended(font, m_text.c_str(), white);
    } else {
        textEngine()->setFontWrappedAlign(font, ttfAlignment(m_alignment));  // the font is shared: set it each time
        picture = textEngine()->renderUTF8BlendedWrapped(font, m_text.c_str(), white, 0);
    }
    if (!picture) {
        // Text of nothing but line breaks or blanks may have no picture; that is not an error.
        return;
    }
    ++m_renderCount;
    m_surface = picture;
    m_pictureWidth = picture->w;
    m_pictureHeight = picture->h;
    // The picture is the final word on the size (a trailing line break, say, adds no line).
    setContentSize(Size(float(m_pictureWidth), float(m_pictureHeight)));
}

void Label::draw(Renderer& renderer, const AffineTransform& transform, uint8_t displayedOpacity) {
    renderIfDirty();
    if (displayedOpacity == 0) return;
    if (!m_device || m_deviceGeneration != renderer.getGeneration()) {
        if (!m_surface) {
            if (m_text.empty() || !m_font) return;
            m_dirty = true;  // the pixels went with the old device texture
            renderIfDirty();
            if (!m_surface) return;
        }
        if (m_device) {
            if (Renderer* owner = Renderer::liveRendererWithGeneration(m_deviceGeneration))
                owner->destroyDeviceTexture(m_device);
            m_device = nullptr;
        }
        m_device = renderer.createDeviceTexture(m_surface);
        if (!m_device) return;
        m_deviceOwner = &renderer;
        m_deviceGeneration = renderer.getGeneration();
        SDL_FreeSurface(static_cast<SDL_Surface*>(m_surface));
        m_surface = nullptr;
    }
    // The picture's top edge is the top of the content box.
    const AffineTransform placed =
        transform.concat(AffineTransform{1, 0, 0, 1, 0, m_contentSize.height - float(m_pictureHeight)});
    renderer.drawDeviceTexture(m_device, m_pictureWidth, m_pictureHeight, placed, m_color, displayedOpacity);
}

}  // namespace stage
