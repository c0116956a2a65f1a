// The drawing, input, text and audio API the whole game is written against.
//
// Window, frame pacing, input, 2D shapes, textures, the 2D camera, bitmap and
// TrueType text, sounds and the streamed music all go through these calls.
// The implementation sits on SDL2, SDL2_mixer, FreeType and fontconfig; no
// other module includes those libraries. Types and constants follow the
// well-known immediate-mode conventions: colours are 8-bit RGBA, angles in
// degrees, rectangles as (x, y, width, height), key codes as listed below.
//
// Every call is safe before the window or the audio device is open: drawing
// does nothing, queries return zeros, loads return invalid (id 0) handles.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- types

struct Vector2 {
    float x;
    float y;
};

struct Rectangle {
    float x;
    float y;
    float width;
    float height;
};

struct Color {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

// CPU-side pixels. `data` is owned by whoever made the image.
struct Image {
    void *data;
    int width;
    int height;
    int mipmaps;
    int format;
};

// A GPU-side texture; id 0 means "no texture".
struct Texture2D {
    unsigned int id;
    int width;
    int height;
    int mipmaps;
    int format;
};
using Texture = Texture2D;

struct Camera2D {
    Vector2 offset;  // screen point where the target appears
    Vector2 target;  // world point under the offset
    float rotation;  // degrees
    float zoom;      // 1 = one world unit per pixel
};

struct GlyphInfo {
    int value;     // code point
    int offsetX;   // pen-relative left of the bitmap
    int offsetY;   // distance from the line top to the bitmap top
    int advanceX;  // pen advance in pixels at baseSize
    Image image;   // not kept after the atlas is built (data may be null)
};

// A font: one atlas texture with a rectangle per glyph.
struct Font {
    int baseSize;
    int glyphCount;
    int glyphPadding;
    Texture2D texture;
    Rectangle *recs;
    GlyphInfo *glyphs;
};

// Interleaved 16-bit PCM (the only sample size the game uses).
struct Wave {
    unsigned int frameCount;
    unsigned int sampleRate;
    unsigned int sampleSize;  // bits
    unsigned int channels;
    void *data;
};

struct AudioStream {
    void *buffer;     // implementation handle; null when invalid
    void *processor;  // unused
    unsigned int sampleRate;
    unsigned int sampleSize;
    unsigned int channels;
};

struct Sound {
    AudioStream stream;  // stream.buffer is the voice handle
    unsigned int frameCount;
};

// Called on the audio thread: fill `frames` frames of interleaved samples.
typedef void (*AudioCallback)(void *bufferData, unsigned int frames);

// ---------------------------------------------------------------- constants

enum ConfigFlags : unsigned int {
    FLAG_VSYNC_HINT = 0x00000040,
    FLAG_FULLSCREEN_MODE = 0x00000002,
    FLAG_WINDOW_RESIZABLE = 0x00000004,
    FLAG_WINDOW_HIDDEN = 0x00000080,
    FLAG_MSAA_4X_HINT = 0x00000020,
};

enum TraceLogLevel {
    LOG_ALL = 0,
    LOG_TRACE,
    LOG_DEBUG,
    LOG_INFO,
    LOG_WARNING,
    LOG_ERROR,
    LOG_FATAL,
    LOG_NONE,
};

enum PixelFormat {
    PIXELFORMAT_UNCOMPRESSED_GRAYSCALE = 1,
    PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 = 7,
};

enum TextureFilter {
    TEXTURE_FILTER_POINT = 0,
    TEXTURE_FILTER_BILINEAR = 1,
};

enum MouseButton {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_RIGHT = 1,
    MOUSE_BUTTON_MIDDLE = 2,
};

enum KeyboardKey {
    KEY_NULL = 0,
    KEY_APOSTROPHE = 39,
    KEY_COMMA = 44,
    KEY_MINUS = 45,
    KEY_PERIOD = 46,
    KEY_SLASH = 47,
    KEY_ZERO = 48,
    KEY_ONE = 49,
    KEY_TWO = 50,
    KEY_THREE = 51,
    KEY_FOUR = 52,
    KEY_FIVE = 53,
    KEY_SIX = 54,
    KEY_SEVEN = 55,
    KEY_EIGHT = 56,
    KEY_NINE = 57,
    KEY_SEMICOLON = 59,
    KEY_EQUAL = 61,
    KEY_A = 65,
    KEY_B = 66,
    KEY_C = 67,
    KEY_D = 68,
    KEY_E = 69,
    KEY_F = 70,
    KEY_G = 71,
    KEY_H = 72,
    KEY_I = 73,
    KEY_J = 74,
    KEY_K = 75,
    KEY_L = 76,
    KEY_M = 77,
    KEY_N = 78,
    KEY_O = 79,
    KEY_P = 80,
    KEY_Q = 81,
    KEY_R = 82,
    KEY_S = 83,
    KEY_T = 84,
    KEY_U = 85,
    KEY_V = 86,
    KEY_W = 87,
    KEY_X = 88,
    KEY_Y = 89,
    KEY_Z = 90,
    KEY_SPACE = 32,
    KEY_ESCAPE = 256,
    KEY_ENTER = 257,
    KEY_TAB = 258,
    KEY_BACKSPACE = 259,
    KEY_INSERT = 260,
    KEY_DELETE = 261,
    KEY_RIGHT = 262,
    KEY_LEFT = 263,
    KEY_DOWN = 264,
    KEY_UP = 265,
    KEY_PAGE_UP = 266,
    KEY_PAGE_DOWN = 267,
    KEY_HOME = 268,
    KEY_END = 269,
    KEY_F1 = 290,
    KEY_F2 = 291,
    KEY_F3 = 292,
    KEY_F4 = 293,
    KEY_F5 = 294,
    KEY_F6 = 295,
    KEY_F7 = 296,
    KEY_F8 = 297,
    KEY_F9 = 298,
    KEY_F10 = 299,
    KEY_F11 = 300,
    KEY_F12 = 301,
    KEY_KP_ENTER = 335,
    KEY_LEFT_SHIFT = 340,
    KEY_LEFT_CONTROL = 341,
    KEY_LEFT_ALT = 342,
    KEY_RIGHT_SHIFT = 344,
    KEY_RIGHT_CONTROL = 345,
    KEY_RIGHT_ALT = 346,
};

// Key codes run below this bound; state arrays are sized by it.
constexpr int PLATFORM_MAX_KEYS = 512;

constexpr Color LIGHTGRAY = {200, 200, 200, 255};
constexpr Color GRAY = {130, 130, 130, 255};
constexpr Color DARKGRAY = {80, 80, 80, 255};
constexpr Color YELLOW = {253, 249, 0, 255};
constexpr Color GOLD = {255, 203, 0, 255};
constexpr Color ORANGE = {255, 161, 0, 255};
constexpr Color RED = {230, 41, 55, 255};
constexpr Color GREEN = {0, 228, 48, 255};
constexpr Color BLUE = {0, 121, 241, 255};
constexpr Color SKYBLUE = {102, 191, 255, 255};
constexpr Color WHITE = {255, 255, 255, 255};
constexpr Color BLACK = {0, 0, 0, 255};
constexpr Color BLANK = {0, 0, 0, 0};
constexpr Color RAYWHITE = {245, 245, 245, 255};

// ---------------------------------------------------------------- window and frame

void SetConfigFlags(unsigned int flags);  // before InitWindow
void InitWindow(int width, int height, const char *title);
void CloseWindow(void);
bool IsWindowReady(void);
bool WindowShouldClose(void);  // close request or the exit key; true while no window is open
bool IsWindowFocused(void);
bool IsWindowResized(void);
void SetWindowMinSize(int width, int height);
void SetWindowSize(int width, int height);
void ToggleFullscreen(void);     // window <-> desktop fullscreen
bool IsWindowFullscreen(void);
int GetScreenWidth(void);
int GetScreenHeight(void);
void SetTargetFPS(int fps);  // 0 = no cap
float GetFrameTime(void);    // seconds the last frame took
double GetTime(void);        // seconds since InitWindow
int GetFPS(void);
void SetExitKey(int key);  // 0 = none

void BeginDrawing(void);
void EndDrawing(void);  // presents, paces the frame, then polls input
void ClearBackground(Color color);
void BeginMode2D(Camera2D camera);
void EndMode2D(void);
void BeginScissorMode(int x, int y, int width, int height);
void EndScissorMode(void);

Vector2 GetWorldToScreen2D(Vector2 position, Camera2D camera);
Vector2 GetScreenToWorld2D(Vector2 position, Camera2D camera);

// ---------------------------------------------------------------- input
// Input state changes only between frames (at the end of EndDrawing), so a
// press is seen as "pressed" during exactly one frame.

bool IsKeyPressed(int key);
bool IsKeyPressedRepeat(int key);
bool IsKeyDown(int key);
bool IsKeyReleased(int key);
bool IsKeyUp(int key);
int GetKeyPressed(void);   // queued key presses, 0 when empty
int GetCharPressed(void);  // queued typed code points, 0 when empty

bool IsMouseButtonPressed(int button);
bool IsMouseButtonDown(int button);
bool IsMouseButtonReleased(int button);
bool IsMouseButtonUp(int button);
Vector2 GetMousePosition(void);
int GetMouseX(void);
int GetMouseY(void);
Vector2 GetMouseDelta(void);
float GetMouseWheelMove(void);  // wheel steps this frame, up positive
bool IsCursorOnScreen(void);    // the pointer is inside the window

// ---------------------------------------------------------------- shapes
// All shapes are alpha-blended and pass through the current 2D camera.

void DrawPixel(int x, int y, Color color);
void DrawPixelV(Vector2 position, Color color);
void DrawLine(int startX, int startY, int endX, int endY, Color color);
void DrawLineV(Vector2 start, Vector2 end, Color color);
void DrawLineEx(Vector2 start, Vector2 end, float thick, Color color);
void DrawLineStrip(const Vector2 *points, int pointCount, Color color);
void DrawCircle(int centerX, int centerY, float radius, Color color);
void DrawCircleV(Vector2 center, float radius, Color color);
void DrawCircleGradient(int centerX, int centerY, float radius, Color inner, Color outer);
void DrawCircleSector(Vector2 center, float radius, float startAngle, float endAngle, int segments, Color color);
void DrawCircleSectorLines(Vector2 center, float radius, float startAngle, float endAngle, int segments, Color color);
void DrawCircleLines(int centerX, int centerY, float radius, Color color);
void DrawCircleLinesV(Vector2 center, float radius, Color color);
void DrawEllipse(int centerX, int centerY, float radiusH, float radiusV, Color color);
void DrawEllipseLines(int centerX, int centerY, float radiusH, float radiusV, Color color);
void DrawRing(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments, Color color);
void DrawRingLines(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments, Color color);
void DrawRectangle(int posX, int posY, int width, int height, Color color);
void DrawRectangleV(Vector2 position, Vector2 size, Color color);
void DrawRectangleRec(Rectangle rec, Color color);
void DrawRectanglePro(Rectangle rec, Vector2 origin, float rotation, Color color);
void DrawRectangleGradientV(int posX, int posY, int width, int height, Color top, Color bottom);
void DrawRectangleGradientH(int posX, int posY, int width, int height, Color left, Color right);
void DrawRectangleGradientEx(Rectangle rec, Color topLeft, Color bottomLeft, Color bottomRight, Color topRight);
void DrawRectangleLines(int posX, int posY, int width, int height, Color color);
void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color);
void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color);
void DrawRectangleRoundedLines(Rectangle rec, float roundness, int segments, float lineThick, Color color);
void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color);  // counter-clockwise
void DrawTriangleLines(Vector2 v1, Vector2 v2, Vector2 v3, Color color);
void DrawTriangleFan(const Vector2 *points, int pointCount, Color color);
void DrawPoly(Vector2 center, int sides, float radius, float rotation, Color color);
void DrawPolyLines(Vector2 center, int sides, float radius, float rotation, Color color);
void DrawPolyLinesEx(Vector2 center, int sides, float radius, float rotation, float lineThick, Color color);

bool CheckCollisionPointRec(Vector2 point, Rectangle rec);
bool CheckCollisionPointCircle(Vector2 point, Vector2 center, float radius);
bool CheckCollisionRecs(Rectangle rec1, Rectangle rec2);

Color Fade(Color color, float alpha);        // alpha 0..1 replaces the colour's alpha
Color ColorAlpha(Color color, float alpha);  // same as Fade
bool ColorIsEqual(Color a, Color b);

// ---------------------------------------------------------------- images and textures

Image GenImageColor(int width, int height, Color color);  // heap pixels, UnloadImage frees
void UnloadImage(Image image);
Texture2D LoadTextureFromImage(Image image);  // RGBA8 or grayscale; the image stays the caller's
void UnloadTexture(Texture2D texture);
bool IsTextureValid(Texture2D texture);
void SetTextureFilter(Texture2D texture, int filter);
// Replaces the texels of `rec` (inside the texture, whole pixels) with
// `pixels` (RGBA, rec.width x rec.height). Anything outside is ignored.
// Draws batched before the call still show the old texels.
void UpdateTextureRec(Texture2D texture, Rectangle rec, const void *pixels);
void DrawTexture(Texture2D texture, int posX, int posY, Color tint);
void DrawTextureV(Texture2D texture, Vector2 position, Color tint);
void DrawTextureEx(Texture2D texture, Vector2 position, float rotation, float scale, Color tint);
void DrawTextureRec(Texture2D texture, Rectangle source, Vector2 position, Color tint);
// Draws `source` of the texture into `dest`, rotated by `rotation` degrees
// about `origin` (relative to dest's top-left). A negative source width or
// height mirrors the image.
void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint);

// ---------------------------------------------------------------- text
// Text is UTF-8. Invalid bytes count as one '?' glyph each; a null or empty
// text draws nothing and measures zero. Code points missing from a font are
// drawn as a hollow box.

Font GetFontDefault(void);  // built-in ASCII bitmap font, always available once the window is open
// Rasterises exactly `codepoints` (or ASCII 32..126 when null) at `fontSize`
// pixels into one atlas. Returns a font with texture id 0 on failure.
Font LoadFontEx(const char *fileName, int fontSize, const int *codepoints, int codepointCount);
void UnloadFont(Font font);  // ignores the default font and invalid fonts
bool IsFontValid(Font font);
void DrawText(const char *text, int posX, int posY, int fontSize, Color color);
void DrawTextEx(Font font, const char *text, Vector2 position, float fontSize, float spacing, Color tint);
void DrawTextCodepoint(Font font, int codepoint, Vector2 position, float fontSize, Color tint);
int MeasureText(const char *text, int fontSize);
Vector2 MeasureTextEx(Font font, const char *text, float fontSize, float spacing);
// Decodes one code point at `text`; `*codepointSize` gets the bytes used
// (1 for an invalid byte, which decodes to '?' (63)). Never reads past a NUL.
int GetCodepointNext(const char *text, int *codepointSize);
int GetGlyphIndex(Font font, int codepoint);  // -1 when missing

// ---------------------------------------------------------------- audio
// Without an audio device every call is silent and harmless.

void InitAudioDevice(void);
void CloseAudioDevice(void);
bool IsAudioDeviceReady(void);
void SetMasterVolume(float volume);

void UnloadWave(Wave wave);  // frees wave.data with MemFree
Sound LoadSoundFromWave(Wave wave);  // copies the samples
Sound LoadSoundAlias(Sound source);  // shares the source's samples, own voice
void UnloadSound(Sound sound);
void UnloadSoundAlias(Sound alias);
bool IsSoundValid(Sound sound);
void PlaySound(Sound sound);  // restarts the voice if it is sounding
void StopSound(Sound sound);
bool IsSoundPlaying(Sound sound);
void SetSoundVolume(Sound sound, float volume);  // 0..1

AudioStream LoadAudioStream(unsigned int sampleRate, unsigned int sampleSize, unsigned int channels);
void UnloadAudioStream(AudioStream stream);
bool IsAudioStreamValid(AudioStream stream);
void SetAudioStreamCallback(AudioStream stream, AudioCallback callback);
void PlayAudioStream(AudioStream stream);
void StopAudioStream(AudioStream stream);
bool IsAudioStreamPlaying(AudioStream stream);
void SetAudioStreamVolume(AudioStream stream, float volume);

// ---------------------------------------------------------------- misc

void SetTraceLogLevel(int logLevel);
void TraceLog(int logLevel, const char *text, ...);  // printf-style, to stderr
void *MemAlloc(unsigned int size);  // zeroed; null on failure
void *MemRealloc(void *ptr, unsigned int size);
void MemFree(void *ptr);
int GetRandomValue(int min, int max);  // inclusive, either order
