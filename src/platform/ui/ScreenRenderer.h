#pragma once
// Draws view trees into pixels and PNG files: what the screen would show for the state the
// views hold (colours, borders, corner radii, images, texts). Texts are drawn by the same
// text layout that measures them (TextLayout.h), so a label draws the lines it measured.
//
// A screenshot draws every visible window, back to front, over a white screen the size of
// the main screen (the key window's screen), at the given scale: 320 points at 2x give an
// image 640 pixels wide.
//
// Thread-safety: main thread only (views and the shared text context are main-thread objects),
// but for the frame pixels' storage (allocate, free, prepare), which any thread may use.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {

class UIView;

// Storage for a frame's pixels, megabytes written all at once: blocks of 2 MB and more come
// straight from the system, asking for its 2 MB pages, so that a frame's first drawing takes a
// few page faults rather than one per 4 KB (on a virtual machine those faults were a sixth of a
// launch). Smaller blocks come from the heap.
// One freed block of that size is kept for the next frame, whose pixels then cost no fault.
void* allocateFramePixels(size_t bytes);
void freeFramePixels(void* pixels, size_t bytes) noexcept;
// Has a worker make the block for a first frame of this size in points at `scale`, its pages
// filled in at once, so that the frame finds it ready. Any thread.
void prepareFramePixelsInBackground(double pointWidth, double pointHeight, double scale);

template <class T>
struct FramePixelAllocator {
    using value_type = T;
    FramePixelAllocator() = default;
    template <class U>
    FramePixelAllocator(const FramePixelAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(allocateFramePixels(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { freeFramePixels(p, n * sizeof(T)); }
    friend bool operator==(const FramePixelAllocator&, const FramePixelAllocator&) { return true; }
};

using FramePixels = std::vector<uint32_t, FramePixelAllocator<uint32_t>>;

// Pixels of a drawn image, top row first; each pixel is 0xAARRGGBB with the colour already
// multiplied by its alpha (as cairo keeps it), so an opaque pixel reads as its colour.
struct RenderedImage {
    int32_t width = 0;
    int32_t height = 0;
    FramePixels pixels;  // width * height

    // 0 (transparent) outside the image.
    uint32_t pixel(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    static uint8_t alphaOf(uint32_t p) { return uint8_t(p >> 24); }
    static uint8_t redOf(uint32_t p) { return uint8_t(p >> 16); }
    static uint8_t greenOf(uint32_t p) { return uint8_t(p >> 8); }
    static uint8_t blueOf(uint32_t p) { return uint8_t(p); }
    // 0xRRGGBB of the pixel (premultiplied, i.e. as it shows over black).
    uint32_t rgbAt(int32_t x, int32_t y) const { return pixel(x, y) & 0xFFFFFFu; }

    // The image as PNG bytes; nothing (with the reason in `error`) for an empty image.
    std::optional<std::string> encodePNG(std::string* error = nullptr) const;
    // Writes the image as a PNG file (atomically: a reader never sees half a file).
    [[nodiscard]] bool writePNG(const std::string& path, std::string* error = nullptr) const;
};

// A rectangle of pixels (an empty one has no width or height).
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Draws `root` and its subtree as they are laid out now (a tree outside a window gets no
// layout pass by itself: call layoutIfNeeded first), in the root's own space (its bounds
// origin at the top left; the root's own transform and position are not applied), on a
// transparent background. Images that do not decode draw nothing. Null (with the reason in
// `error`) when the size is empty or too large to draw.
std::optional<RenderedImage> renderView(const UIView& root, double scale = 2.0,
                                        std::string* error = nullptr);

// Whether the bytes are a PNG or JPEG image that decodes whole (not only a header that names a
// size, nor bytes that end before the picture does): every row is read, into no more pixels
// than a small reduction of the picture. Any thread.
bool imageDataDecodes(const std::string& bytes);

// renderView written to a PNG file.
bool renderViewToPNG(const UIView& root, const std::string& path, double scale = 2.0,
                     std::string* error = nullptr);

// Runs `then` once, on the main thread, right after the process draws its first whole screen
// (a screenshot, or the window's first frame); at once when one was drawn already. Work that
// would take a core from that first frame (the network library's loading) waits for it.
void afterFirstScreenDrawn(std::function<void()> then);

// Every visible window of the application, back to front, on a white screen of the main
// screen's size, after the windows' pending layout (as the next frame would show them).
// Null when there is no key window.
std::optional<RenderedImage> renderKeyWindowScreen(double scale = 2.0, std::string* error = nullptr);

// renderKeyWindowScreen written to a PNG file.
[[nodiscard]] bool saveKeyWindowScreenshot(const std::string& path, double scale = 2.0,
                             std::string* error = nullptr);

// The screen as one frame that follows damage, for a window that shows it frame by frame.
// Each update walks the visible windows as renderKeyWindowScreen would draw them and notes,
// for every view, where its own drawing lands and everything its pixels depend on; only the
// pixels of views that changed, came or went are drawn again, over the last frame. A property
// set to the value it had, or a change to a view outside the windows, draws nothing; a
// spinner's step draws its own few pixels. The frame equals renderKeyWindowScreen's image.
//
// Thread-safety: main thread only.
class ScreenCompositor {
public:
    explicit ScreenCompositor(double scale = 2.0);
    ~ScreenCompositor();
    ScreenCompositor(const ScreenCompositor&) = delete;
    ScreenCompositor& operator=(const ScreenCompositor&) = delete;

    // Brings the frame up to date. Answers the pixel rectangles drawn anew: none when nothing
    // on the screen changed (or there is no key window: `error` says so) and the whole frame
    // the first time and when the screen's size changed.
    std::vector<PixelRect> update(std::string* error = nullptr);
    // The frame (null before the first update that drew).
    const RenderedImage* frame() const;
    // Updates that drew something.
    uint64_t framesRendered() const;
    // The next update draws the whole screen.
    void invalidate();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv
