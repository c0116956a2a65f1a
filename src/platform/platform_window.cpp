// The window, the frame (begin/end, present, pacing, timing), keyboard and
// mouse input, and the test hooks that read frames back and inject input.
//
// Input state changes only in PollInput, which runs at the end of EndDrawing
// (after the present and the frame limiter) and when a test calls
// Platform_PollInput. Each poll first forgets the one-frame facts (pressed,
// released, repeats, queues, wheel, delta), then applies every queued SDL
// event, so a press is "pressed" for exactly one frame even when the key
// goes up again before the next poll.
//
// Renderer choice: on a real display the OpenGL renderer with the 4x MSAA
// and vsync hints when asked; under SDL_VIDEODRIVER=dummy the software
// renderer on the window framebuffer; under offscreen whatever accelerated
// renderer comes up, else software. Any failure falls back to software.
// Multisampling stays only where the GL implementation is a graphics card:
// a software rasteriser (a machine without working drivers) pays for every
// sample of every pixel, more than the rest of the frame together, so there
// the window is opened again without it.
//
// WindowShouldClose answers true while no window is open, so a frame loop
// around a failed InitWindow ends instead of spinning.
#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/platform_sys.h"
#include "platform/platform_test.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// ---------------------------------------------------------------- limits

constexpr int KEY_QUEUE_SIZE = 16;
constexpr int CHAR_QUEUE_SIZE = 64;
constexpr int MOUSE_BUTTONS = 3;
constexpr int FPS_SAMPLES = 32;
// The limiter sleeps until this close to the deadline, then waits the rest
// out on the clock: sleeps overshoot by tens of microseconds.
constexpr double PACING_SPIN_TAIL = 0.0005;

// ---------------------------------------------------------------- state

static unsigned int s_configFlags = 0;
static bool s_ready = false;
static SDL_Window *s_window = nullptr;
static SDL_Renderer *s_renderer = nullptr;
static bool s_showOnPresent = false;  // the next EndDrawing maps the window with its picture
static bool s_shouldClose = false;
static bool s_focused = false;
static bool s_cursorInside = false;  // the pointer is over the window
static bool s_resized = false;
static int s_screenW = 0;
static int s_screenH = 0;
static int s_minW = 0;
static int s_minH = 0;
static int s_exitKey = KEY_ESCAPE;
static int s_targetFps = 0;

static PlatformRenderInfo s_renderInfo{};
static float s_presentTime = 0;  // the last EndDrawing's work, the limiter's wait excluded

static Uint64 s_freq = 1;
static Uint64 s_timeStart = 0;
static Uint64 s_frameStart = 0;
static Uint64 s_deadline = 0;  // when the limiter lets the current frame end
static float s_frameTime = 0;
static float s_fixedFrameTime = -1;
static float s_fpsSamples[FPS_SAMPLES];
static int s_fpsCount = 0;
static int s_fpsNext = 0;

static bool s_keyDown[PLATFORM_MAX_KEYS];
static bool s_keyPressed[PLATFORM_MAX_KEYS];
static bool s_keyReleased[PLATFORM_MAX_KEYS];
static bool s_keyRepeat[PLATFORM_MAX_KEYS];
static int s_keyQueue[KEY_QUEUE_SIZE];
static int s_keyQueueLen = 0;
static int s_keyQueueRead = 0;
static int s_charQueue[CHAR_QUEUE_SIZE];
static int s_charQueueLen = 0;
static int s_charQueueRead = 0;

static float s_mouseX = 0, s_mouseY = 0;
static float s_injectX = 0, s_injectY = 0;  // where injected clicks happen
static float s_mouseDX = 0, s_mouseDY = 0;
static float s_wheel = 0;
static bool s_mouseDown[MOUSE_BUTTONS];
static bool s_mousePressed[MOUSE_BUTTONS];
static bool s_mouseReleased[MOUSE_BUTTONS];

static bool s_captureOn = false;
static unsigned char *s_capture = nullptr;
static int s_captureW = 0;
static int s_captureH = 0;
static bool s_captureValid = false;

// ---------------------------------------------------------------- key codes

struct KeyMapEntry {
    SDL_Scancode scancode;
    int key;
};

// Physical keys, named by their US-layout legends as the key codes are.
static const KeyMapEntry S_KEYMAP[] = {
    {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE}, {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_MINUS, KEY_MINUS}, {SDL_SCANCODE_PERIOD, KEY_PERIOD},
    {SDL_SCANCODE_SLASH, KEY_SLASH}, {SDL_SCANCODE_0, KEY_ZERO},
    {SDL_SCANCODE_1, KEY_ONE}, {SDL_SCANCODE_2, KEY_TWO},
    {SDL_SCANCODE_3, KEY_THREE}, {SDL_SCANCODE_4, KEY_FOUR},
    {SDL_SCANCODE_5, KEY_FIVE}, {SDL_SCANCODE_6, KEY_SIX},
    {SDL_SCANCODE_7, KEY_SEVEN}, {SDL_SCANCODE_8, KEY_EIGHT},
    {SDL_SCANCODE_9, KEY_NINE}, {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_EQUALS, KEY_EQUAL}, {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_B, KEY_B}, {SDL_SCANCODE_C, KEY_C},
    {SDL_SCANCODE_D, KEY_D}, {SDL_SCANCODE_E, KEY_E},
    {SDL_SCANCODE_F, KEY_F}, {SDL_SCANCODE_G, KEY_G},
    {SDL_SCANCODE_H, KEY_H}, {SDL_SCANCODE_I, KEY_I},
    {SDL_SCANCODE_J, KEY_J}, {SDL_SCANCODE_K, KEY_K},
    {SDL_SCANCODE_L, KEY_L}, {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_N, KEY_N}, {SDL_SCANCODE_O, KEY_O},
    {SDL_SCANCODE_P, KEY_P}, {SDL_SCANCODE_Q, KEY_Q},
    {SDL_SCANCODE_R, KEY_R}, {SDL_SCANCODE_S, KEY_S},
    {SDL_SCANCODE_T, KEY_T}, {SDL_SCANCODE_U, KEY_U},
    {SDL_SCANCODE_V, KEY_V}, {SDL_SCANCODE_W, KEY_W},
    {SDL_SCANCODE_X, KEY_X}, {SDL_SCANCODE_Y, KEY_Y},
    {SDL_SCANCODE_Z, KEY_Z}, {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_ESCAPE, KEY_ESCAPE}, {SDL_SCANCODE_RETURN, KEY_ENTER},
    {SDL_SCANCODE_TAB, KEY_TAB}, {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_INSERT, KEY_INSERT}, {SDL_SCANCODE_DELETE, KEY_DELETE},
    {SDL_SCANCODE_RIGHT, KEY_RIGHT}, {SDL_SCANCODE_LEFT, KEY_LEFT},
    {SDL_SCANCODE_DOWN, KEY_DOWN}, {SDL_SCANCODE_UP, KEY_UP},
    {SDL_SCANCODE_PAGEUP, KEY_PAGE_UP}, {SDL_SCANCODE_PAGEDOWN, KEY_PAGE_DOWN},
    {SDL_SCANCODE_HOME, KEY_HOME}, {SDL_SCANCODE_END, KEY_END},
    {SDL_SCANCODE_F1, KEY_F1}, {SDL_SCANCODE_F2, KEY_F2},
    {SDL_SCANCODE_F3, KEY_F3}, {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5}, {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7}, {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9}, {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_F11, KEY_F11}, {SDL_SCANCODE_F12, KEY_F12},
    {SDL_SCANCODE_KP_ENTER, KEY_KP_ENTER}, {SDL_SCANCODE_LSHIFT, KEY_LEFT_SHIFT},
    {SDL_SCANCODE_LCTRL, KEY_LEFT_CONTROL}, {SDL_SCANCODE_LALT, KEY_LEFT_ALT},
    {SDL_SCANCODE_RSHIFT, KEY_RIGHT_SHIFT}, {SDL_SCANCODE_RCTRL, KEY_RIGHT_CONTROL},
    {SDL_SCANCODE_RALT, KEY_RIGHT_ALT},
    // Codes the enum does not name but the convention fixes.
    {SDL_SCANCODE_LEFTBRACKET, 91}, {SDL_SCANCODE_BACKSLASH, 92},
    {SDL_SCANCODE_RIGHTBRACKET, 93}, {SDL_SCANCODE_GRAVE, 96},
    {SDL_SCANCODE_CAPSLOCK, 280}, {SDL_SCANCODE_KP_0, 320},
    {SDL_SCANCODE_KP_1, 321}, {SDL_SCANCODE_KP_2, 322},
    {SDL_SCANCODE_KP_3, 323}, {SDL_SCANCODE_KP_4, 324},
    {SDL_SCANCODE_KP_5, 325}, {SDL_SCANCODE_KP_6, 326},
    {SDL_SCANCODE_KP_7, 327}, {SDL_SCANCODE_KP_8, 328},
    {SDL_SCANCODE_KP_9, 329}, {SDL_SCANCODE_LGUI, 343},
    {SDL_SCANCODE_RGUI, 347},
};

static int KeyFromScancode(SDL_Scancode sc) {
    for (const KeyMapEntry &e : S_KEYMAP)
        if (e.scancode == sc) return e.key;
    return KEY_NULL;
}

static SDL_Scancode ScancodeFromKey(int key) {
    for (const KeyMapEntry &e : S_KEYMAP)
        if (e.key == key) return e.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

static inline bool KeyInRange(int key) {
    return key > 0 && key < PLATFORM_MAX_KEYS;
}

// ---------------------------------------------------------------- UTF-8

// Decodes one UTF-8 sequence; malformed bytes decode to '?' one at a time.
static int DecodeUtf8(const unsigned char *s, int *len) {
    unsigned char c = s[0];
    int n = 0, cp = 0;
    if (c < 0x80) {
        *len = 1;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        *len = 1;
        return '?';
    }
    for (int i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *len = 1;
            return '?';
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *len = n;
    return cp;
}

// ---------------------------------------------------------------- input

static void ClearInputState(void) {
    std::memset(s_keyDown, 0, sizeof s_keyDown);
    std::memset(s_keyPressed, 0, sizeof s_keyPressed);
    std::memset(s_keyReleased, 0, sizeof s_keyReleased);
    std::memset(s_keyRepeat, 0, sizeof s_keyRepeat);
    std::memset(s_mouseDown, 0, sizeof s_mouseDown);
    std::memset(s_mousePressed, 0, sizeof s_mousePressed);
    std::memset(s_mouseReleased, 0, sizeof s_mouseReleased);
    s_keyQueueLen = s_keyQueueRead = 0;
    s_charQueueLen = s_charQueueRead = 0;
    s_mouseX = s_mouseY = s_mouseDX = s_mouseDY = s_wheel = 0;
}

static int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MOUSE_BUTTON_LEFT;
    case SDL_BUTTON_RIGHT: return MOUSE_BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE: return MOUSE_BUTTON_MIDDLE;
    default: return -1;
    }
}

static void HandleEvent(const SDL_Event &ev) {
    switch (ev.type) {
    case SDL_QUIT:
        s_shouldClose = true;
        break;
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            s_screenW = ev.window.data1;
            s_screenH = ev.window.data2;
            s_resized = true;
            break;
        case SDL_WINDOWEVENT_CLOSE: s_shouldClose = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: s_focused = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: s_focused = false; break;
        case SDL_WINDOWEVENT_ENTER: s_cursorInside = true; break;
        case SDL_WINDOWEVENT_LEAVE: s_cursorInside = false; break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        int key = KeyFromScancode(ev.key.keysym.scancode);
        if (!KeyInRange(key)) break;
        if (ev.key.repeat) {
            s_keyRepeat[key] = true;
            break;
        }
        s_keyPressed[key] = true;
        s_keyDown[key] = true;
        if (s_keyQueueLen < KEY_QUEUE_SIZE) s_keyQueue[s_keyQueueLen++] = key;
        if (s_exitKey != KEY_NULL && key == s_exitKey) s_shouldClose = true;
        break;
    }
    case SDL_KEYUP: {
        int key = KeyFromScancode(ev.key.keysym.scancode);
        if (!KeyInRange(key)) break;
        s_keyDown[key] = false;
        s_keyReleased[key] = true;
        break;
    }
    case SDL_TEXTINPUT: {
        const unsigned char *p = (const unsigned char *)ev.text.text;
        while (*p) {
            int len = 1;
            int cp = DecodeUtf8(p, &len);
            if (s_charQueueLen < CHAR_QUEUE_SIZE) s_charQueue[s_charQueueLen++] = cp;
            p += len;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        s_cursorInside = true;
        s_mouseX = (float)ev.motion.x;
        s_mouseY = (float)ev.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = MouseButtonIndex(ev.button.button);
        if (b < 0) break;
        s_mouseX = (float)ev.button.x;
        s_mouseY = (float)ev.button.y;
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
            s_mouseDown[b] = true;
            s_mousePressed[b] = true;
        } else {
            s_mouseDown[b] = false;
            s_mouseReleased[b] = true;
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        float y = ev.wheel.preciseY != 0.0f ? ev.wheel.preciseY : (float)ev.wheel.y;
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        s_wheel += y;
        break;
    }
    default: break;
    }
}

static void PollInput(void) {
    if (!s_ready) return;
    std::memset(s_keyPressed, 0, sizeof s_keyPressed);
    std::memset(s_keyReleased, 0, sizeof s_keyReleased);
    std::memset(s_keyRepeat, 0, sizeof s_keyRepeat);
    std::memset(s_mousePressed, 0, sizeof s_mousePressed);
    std::memset(s_mouseReleased, 0, sizeof s_mouseReleased);
    s_keyQueueLen = s_keyQueueRead = 0;
    s_charQueueLen = s_charQueueRead = 0;
    s_wheel = 0;
    s_resized = false;
    float oldX = s_mouseX, oldY = s_mouseY;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) HandleEvent(ev);
    s_mouseDX = s_mouseX - oldX;
    s_mouseDY = s_mouseY - oldY;
}

void Platform_PollInput(void) {
    PollInput();
}

bool IsKeyPressed(int key) {
    return KeyInRange(key) && s_keyPressed[key];
}

bool IsKeyPressedRepeat(int key) {
    return KeyInRange(key) && s_keyRepeat[key];
}

bool IsKeyDown(int key) {
    return KeyInRange(key) && s_keyDown[key];
}

bool IsKeyReleased(int key) {
    return KeyInRange(key) && s_keyReleased[key];
}

bool IsKeyUp(int key) {
    return !IsKeyDown(key);
}

int GetKeyPressed(void) {
    return s_keyQueueRead < s_keyQueueLen ? s_keyQueue[s_keyQueueRead++] : 0;
}

int GetCharPressed(void) {
    return s_charQueueRead < s_charQueueLen ? s_charQueue[s_charQueueRead++] : 0;
}

static inline bool ButtonInRange(int b) {
    return b >= 0 && b < MOUSE_BUTTONS;
}

bool IsMouseButtonPressed(int button) {
    return ButtonInRange(button) && s_mousePressed[button];
}

bool IsMouseButtonDown(int button) {
    return ButtonInRange(button) && s_mouseDown[button];
}

bool IsMouseButtonReleased(int button) {
    return ButtonInRange(button) && s_mouseReleased[button];
}

bool IsMouseButtonUp(int button) {
    return !IsMouseButtonDown(button);
}

Vector2 GetMousePosition(void) {
    return Vector2{s_mouseX, s_mouseY};
}

int GetMouseX(void) {
    return (int)s_mouseX;
}

int GetMouseY(void) {
    return (int)s_mouseY;
}

Vector2 GetMouseDelta(void) {
    return Vector2{s_mouseDX, s_mouseDY};
}

float GetMouseWheelMove(void) {
    return s_wheel;
}

// ---------------------------------------------------------------- window

void SetConfigFlags(unsigned int flags) {
    s_configFlags = flags;
}

static bool IsDriver(const char *name) {
    const char *d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, name) == 0;
}

static int RenderDriverIndex(const char *name) {
    int n = SDL_GetNumRenderDrivers();
    for (int i = 0; i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::strcmp(info.name, name) == 0) return i;
    }
    return -1;
}

// Every window is created hidden: a window mapped before its first picture
// is black for as long as the GL context, the first shader compile and the
// first present take (seconds on a software rasteriser). The first
// EndDrawing shows it together with its picture, unless FLAG_WINDOW_HIDDEN
// asked for it to stay hidden.
static Uint32 WindowFlags(void) {
    Uint32 f = SDL_WINDOW_HIDDEN;
    if (s_configFlags & FLAG_WINDOW_RESIZABLE) f |= SDL_WINDOW_RESIZABLE;
    if (s_configFlags & FLAG_FULLSCREEN_MODE) f |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    return f;
}

// True when the current GL context draws on the CPU (Mesa's llvmpipe,
// softpipe or swrast, or any implementation that calls itself a software
// rasteriser). False when there is no GL context or no answer.
static bool GlContextIsSoftware(void) {
    if (!SDL_GL_GetCurrentContext()) return false;
    typedef const unsigned char *(*GetStringFn)(unsigned int);
    GetStringFn getString = (GetStringFn)SDL_GL_GetProcAddress("glGetString");
    if (!getString) return false;
    const unsigned int GL_RENDERER_NAME = 0x1F01;
    const char *name = (const char *)getString(GL_RENDERER_NAME);
    if (!name) return false;
    static const char *const S_SOFTWARE_NAMES[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"};
    for (const char *soft : S_SOFTWARE_NAMES)
        if (std::strstr(name, soft)) return true;
    return false;
}

static void CloseRendererAndWindow(void) {
    if (s_renderer) SDL_DestroyRenderer(s_renderer);
    if (s_window) SDL_DestroyWindow(s_window);
    s_renderer = nullptr;
    s_window = nullptr;
}

// Tries an OpenGL window (with MSAA when asked and the GL is a graphics
// card's, then without) and an accelerated renderer on it. Leaves
// s_window/s_renderer null on failure.
static void OpenAccelerated(int width, int height, const char *title) {
    bool msaa = (s_configFlags & FLAG_MSAA_4X_HINT) != 0;
    Uint32 rflags = SDL_RENDERER_ACCELERATED;
    if (s_configFlags & FLAG_VSYNC_HINT) rflags |= SDL_RENDERER_PRESENTVSYNC;
    for (int attempt = msaa ? 0 : 1; attempt < 2 && !s_renderer; ++attempt) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attempt == 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attempt == 0 ? 4 : 0);
        s_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    WindowFlags() | SDL_WINDOW_OPENGL);
        if (!s_window) continue;
        int gl = RenderDriverIndex("opengl");
        if (gl >= 0) s_renderer = SDL_CreateRenderer(s_window, gl, rflags);
        if (!s_renderer) s_renderer = SDL_CreateRenderer(s_window, -1, rflags);
        if (!s_renderer) {
            CloseRendererAndWindow();
            continue;
        }
        const bool software = GlContextIsSoftware();
        if (attempt == 0 && software) {
            CloseRendererAndWindow();
            continue;
        }
        s_renderInfo.softwareRaster = software;
        int buffers = 0, samples = 0;
        if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) == 0 && buffers > 0 &&
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples) == 0)
            s_renderInfo.msaaSamples = samples;
    }
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

static void OpenSoftware(int width, int height, const char *title) {
    s_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, WindowFlags());
    if (!s_window) return;
    int sw = RenderDriverIndex("software");
    s_renderer = SDL_CreateRenderer(s_window, sw, SDL_RENDERER_SOFTWARE);
    if (!s_renderer) {
        SDL_DestroyWindow(s_window);
        s_window = nullptr;
    }
}

static void ResetFrameState(void) {
    s_shouldClose = false;
    s_resized = false;
    s_frameTime = 0;
    s_fpsCount = s_fpsNext = 0;
    s_captureValid = false;
    ClearInputState();
}

void InitWindow(int width, int height, const char *title) {
    if (s_ready) return;
    if (width <= 0 || height <= 0) return;
    // SDL's own command queue batches our submissions until the present.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "WARNING: InitWindow: %s\n", SDL_GetError());
        return;
    }
    bool dummy = IsDriver("dummy"), offscreen = IsDriver("offscreen");
    const char *t = title ? title : "";
    s_renderInfo = PlatformRenderInfo{};
    if (!dummy) OpenAccelerated(width, height, t);
    if (!s_renderer) {
        s_renderInfo = PlatformRenderInfo{};
        OpenSoftware(width, height, t);
        s_renderInfo.softwareRaster = true;
    }
    if (!s_renderer || !PlatformDraw_Open(s_renderer)) {
        std::fprintf(stderr, "WARNING: InitWindow: no renderer: %s\n", SDL_GetError());
        if (s_renderer) SDL_DestroyRenderer(s_renderer);
        if (s_window) SDL_DestroyWindow(s_window);
        s_renderer = nullptr;
        s_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return;
    }
    SDL_RendererInfo rinfo{};
    if (SDL_GetRendererInfo(s_renderer, &rinfo) == 0) {
        std::snprintf(s_renderInfo.name, sizeof s_renderInfo.name, "%s", rinfo.name ? rinfo.name : "");
        s_renderInfo.vsync = (rinfo.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    if (s_minW > 0 || s_minH > 0) SDL_SetWindowMinimumSize(s_window, s_minW, s_minH);
    SDL_GetWindowSize(s_window, &s_screenW, &s_screenH);
    ResetFrameState();
    s_focused = dummy || offscreen || (SDL_GetWindowFlags(s_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    s_cursorInside = SDL_GetMouseFocus() == s_window;
    s_mouseX = s_injectX = (float)mx;
    s_mouseY = s_injectY = (float)my;
    SDL_StartTextInput();
    s_captureOn = dummy || offscreen;
    s_freq = SDL_GetPerformanceFrequency();
    s_timeStart = s_frameStart = s_deadline = SDL_GetPerformanceCounter();
    s_ready = true;
    s_showOnPresent = (s_configFlags & FLAG_WINDOW_HIDDEN) == 0;
    SDL_SetRenderDrawColor(s_renderer, 0, 0, 0, 255);
    SDL_RenderClear(s_renderer);
}

void CloseWindow(void) {
    if (!s_ready) return;
    PlatformDraw_Close();
    SDL_StopTextInput();
    SDL_DestroyRenderer(s_renderer);
    SDL_DestroyWindow(s_window);
    s_renderer = nullptr;
    s_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    std::free(s_capture);
    s_capture = nullptr;
    s_captureW = s_captureH = 0;
    ResetFrameState();
    s_ready = false;
    s_screenW = s_screenH = 0;
    s_exitKey = KEY_ESCAPE;
    s_targetFps = 0;
    s_fixedFrameTime = -1;
    s_minW = s_minH = 0;
    s_renderInfo = PlatformRenderInfo{};
    s_presentTime = 0;
}

bool IsWindowReady(void) {
    return s_ready;
}

bool WindowShouldClose(void) {
    return !s_ready || s_shouldClose;
}

bool IsCursorOnScreen(void) {
    return s_ready && s_cursorInside;
}

bool IsWindowFocused(void) {
    return s_ready && s_focused;
}

bool IsWindowResized(void) {
    return s_ready && s_resized;
}

void SetWindowMinSize(int width, int height) {
    s_minW = width > 0 ? width : 0;
    s_minH = height > 0 ? height : 0;
    if (s_window) SDL_SetWindowMinimumSize(s_window, s_minW, s_minH);
}

void SetWindowSize(int width, int height) {
    if (!s_window || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(s_window, width, height);
    SDL_GetWindowSize(s_window, &s_screenW, &s_screenH);
}

// Desktop fullscreen (the window covers its display at the display's own
// mode), so switching is quick and needs no mode change. The screen size
// follows from the resize event, or at once where the driver reports it.
void ToggleFullscreen(void) {
    if (!s_window) return;
    const bool full = (SDL_GetWindowFlags(s_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(s_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    SDL_GetWindowSize(s_window, &s_screenW, &s_screenH);
}

bool IsWindowFullscreen(void) {
    return s_window && (SDL_GetWindowFlags(s_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

int GetScreenWidth(void) {
    return s_screenW;
}

int GetScreenHeight(void) {
    return s_screenH;
}

void SetTargetFPS(int fps) {
    s_targetFps = fps > 0 ? fps : 0;
}

float GetFrameTime(void) {
    return s_frameTime;
}

double GetTime(void) {
    if (!s_ready) return 0.0;
    return (double)(SDL_GetPerformanceCounter() - s_timeStart) / (double)s_freq;
}

int GetFPS(void) {
    if (s_fpsCount == 0) return 0;
    float sum = 0;
    for (int i = 0; i < s_fpsCount; ++i) sum += s_fpsSamples[i];
    return sum > 0 ? (int)((float)s_fpsCount / sum + 0.5f) : 0;
}

float Platform_GetPresentTime(void) {
    return s_presentTime;
}

bool Platform_GetRenderInfo(PlatformRenderInfo *info) {
    if (!info) return false;
    *info = s_ready ? s_renderInfo : PlatformRenderInfo{};
    return s_ready;
}

void SetExitKey(int key) {
    s_exitKey = KeyInRange(key) ? key : KEY_NULL;
}

// ---------------------------------------------------------------- frame

void BeginDrawing(void) {
    if (!s_ready) return;
    PlatformDraw_BeginFrame();
}

static void (*s_presentBefore)(void) = nullptr;
static void (*s_presentAfter)(void) = nullptr;

// Brackets a call that runs the renderer's queued commands (test hook).
static void PresentHook(bool before) {
    void (*hook)(void) = before ? s_presentBefore : s_presentAfter;
    if (hook) hook();
}

static void CaptureFrame(void) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(s_renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        s_captureValid = false;
        return;
    }
    if (w != s_captureW || h != s_captureH) {
        // Only on a resize: the buffer follows the frame size.
        unsigned char *p = (unsigned char *)std::realloc(s_capture, (size_t)w * (size_t)h * 4);
        if (!p) {
            s_captureValid = false;
            return;
        }
        s_capture = p;
        s_captureW = w;
        s_captureH = h;
    }
    PresentHook(true);
    s_captureValid = SDL_RenderReadPixels(s_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s_capture, w * 4) == 0;
    PresentHook(false);
}

static void SleepSeconds(double s) {
    timespec ts;
    ts.tv_sec = (time_t)s;
    ts.tv_nsec = (long)((s - (double)ts.tv_sec) * 1e9);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Sleeps most of the way to the deadline and waits out only a short tail on
// the clock, so a 144 fps cap does not keep a core busy.
static void WaitUntil(Uint64 deadline) {
    for (;;) {
        Uint64 now = SDL_GetPerformanceCounter();
        if (now >= deadline) return;
        double left = (double)(deadline - now) / (double)s_freq;
        if (left > PACING_SPIN_TAIL) SleepSeconds(left - PACING_SPIN_TAIL);
    }
}

void EndDrawing(void) {
    if (!s_ready) return;
    const Uint64 endStart = SDL_GetPerformanceCounter();
    PlatformDraw_EndFrame();
    if (s_captureOn) CaptureFrame();
    if (s_showOnPresent) {
        // The picture is drawn into the back buffer first (the flush runs the
        // first shader compile and every draw), then the window is mapped
        // (SDL waits for the map on X11) and the present puts the finished
        // picture into it at once.
        PresentHook(true);
        SDL_RenderFlush(s_renderer);
        SDL_ShowWindow(s_window);
        PresentHook(false);
        s_showOnPresent = false;
    }
    PresentHook(true);
    SDL_RenderPresent(s_renderer);
    PresentHook(false);
    Uint64 now = SDL_GetPerformanceCounter();
    s_presentTime = (float)((double)(now - endStart) / (double)s_freq);
    if (s_targetFps > 0 && s_fixedFrameTime < 0) {
        // Deadlines follow each other a period apart, so a slightly late
        // wake-up is made up in the next frame instead of lowering the rate;
        // a frame more than half a period late starts a fresh schedule (no
        // burst of short frames after a stall).
        Uint64 period = s_freq / (Uint64)s_targetFps;
        s_deadline += period;
        WaitUntil(s_deadline);
        now = SDL_GetPerformanceCounter();
        if (now > s_deadline + period / 2) s_deadline = now;
    } else {
        s_deadline = now;
    }
    float measured = (float)((double)(now - s_frameStart) / (double)s_freq);
    s_frameStart = now;
    s_frameTime = s_fixedFrameTime >= 0 ? s_fixedFrameTime : measured;
    s_fpsSamples[s_fpsNext] = s_frameTime;
    s_fpsNext = (s_fpsNext + 1) % FPS_SAMPLES;
    if (s_fpsCount < FPS_SAMPLES) ++s_fpsCount;
    PollInput();
}

// ---------------------------------------------------------------- test hooks

bool Platform_ReadFrame(unsigned char *rgba, int width, int height) {
    bool wasOn = s_captureOn;
    s_captureOn = s_ready;
    if (!wasOn || !rgba || !s_captureValid || width != s_captureW || height != s_captureH) return false;
    if (width != s_screenW || height != s_screenH) return false;
    std::memcpy(rgba, s_capture, (size_t)width * (size_t)height * 4);
    return true;
}

void Platform_SetPresentHooks(void (*before)(void), void (*after)(void)) {
    s_presentBefore = before;
    s_presentAfter = after;
}

void Platform_SetFrameCapture(bool on) {
    s_captureOn = on && s_ready;
    if (!on) s_captureValid = false;
}

void Platform_SetFrameTime(float seconds) {
    s_fixedFrameTime = seconds;
    if (seconds >= 0) s_frameTime = seconds;
}

static Uint32 WindowId(void) {
    return s_window ? SDL_GetWindowID(s_window) : 0;
}

static void PushKeyEvent(int key, bool down, bool repeat) {
    if (!s_ready) return;
    SDL_Scancode sc = ScancodeFromKey(key);
    if (sc == SDL_SCANCODE_UNKNOWN) return;
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.timestamp = SDL_GetTicks();
    ev.key.windowID = WindowId();
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.repeat = repeat ? 1 : 0;
    ev.key.keysym.scancode = sc;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&ev);
}

void Platform_InjectKey(int key, bool down) {
    PushKeyEvent(key, down, false);
}

void Platform_InjectKeyRepeat(int key) {
    PushKeyEvent(key, true, true);
}

// SDL carries at most 31 bytes of text per event: longer text goes out as
// several events, cut between code points.
void Platform_InjectText(const char *utf8) {
    if (!s_ready || !utf8) return;
    const unsigned char *p = (const unsigned char *)utf8;
    while (*p) {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        ev.text.timestamp = SDL_GetTicks();
        ev.text.windowID = WindowId();
        int used = 0;
        while (p[used]) {
            int len = 1;
            DecodeUtf8(p + used, &len);
            if (used + len > SDL_TEXTINPUTEVENT_TEXT_SIZE - 1) break;
            used += len;
        }
        std::memcpy(ev.text.text, p, (size_t)used);
        ev.text.text[used] = '\0';
        SDL_PushEvent(&ev);
        p += used;
    }
}

void Platform_InjectMouseLeave(void) {
    if (!s_ready) return;
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.timestamp = SDL_GetTicks();
    ev.window.windowID = WindowId();
    ev.window.event = SDL_WINDOWEVENT_LEAVE;
    SDL_PushEvent(&ev);
}

void Platform_InjectMouseMove(float x, float y) {
    if (!s_ready) return;
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.timestamp = SDL_GetTicks();
    ev.motion.windowID = WindowId();
    ev.motion.x = (Sint32)x;
    ev.motion.y = (Sint32)y;
    ev.motion.xrel = (Sint32)(x - s_injectX);
    ev.motion.yrel = (Sint32)(y - s_injectY);
    s_injectX = x;
    s_injectY = y;
    SDL_PushEvent(&ev);
}

void Platform_InjectMouseButton(int button, bool down) {
    if (!s_ready || !ButtonInRange(button)) return;
    static const Uint8 S_SDL_BUTTON[MOUSE_BUTTONS] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.timestamp = SDL_GetTicks();
    ev.button.windowID = WindowId();
    ev.button.button = S_SDL_BUTTON[button];
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = (Sint32)s_injectX;
    ev.button.y = (Sint32)s_injectY;
    SDL_PushEvent(&ev);
}

void Platform_InjectWheel(float steps) {
    if (!s_ready) return;
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.timestamp = SDL_GetTicks();
    ev.wheel.windowID = WindowId();
    ev.wheel.y = (Sint32)steps;
    ev.wheel.preciseY = steps;
    ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&ev);
}

void Platform_InjectQuit(void) {
    if (!s_ready) return;
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    ev.quit.timestamp = SDL_GetTicks();
    SDL_PushEvent(&ev);
}
