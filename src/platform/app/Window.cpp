// The windowed run of the game: an SDL2 window in portrait (540 x 960 to start, or --window WxH,
// or --fullscreen; resizable, HiDPI-aware), the game's 9:16 screen letterboxed inside it between
// soft bars, and the loop that feeds the engine one FrameInput per frame of real time (capped at
// 0.1 s) and draws it. The first scene is active before the first frame, so the first frame shown
// has it. F3 shows the frame-time overlay (FrameStats.h); --stats FILE writes it as CSV.
//
// Input: the left mouse button is the pointer, and so is the first finger on a touch screen (one
// pointer at a time; SDL's mouse events synthesised from touches are ignored). Escape (or a
// device back button) is the back key; the arrow keys, Enter and Space, and a gamepad's d-pad,
// left stick, A and B play through the focus ring (GamepadInput.h, FocusRing.h); F11 toggles full screen, and the choice is kept in the store
// ("FullscreenPref": 1 full screen, 0 a window) so the next start opens the same way (--fullscreen
// opens in full screen whatever it says). Without a window manager nobody grants full screen, so
// the window itself is laid over the whole display, borderless; F11 again gives back the window
// at the size and place it had. Losing and regaining the window's
// focus are the app's pause and resume; closing the window closes the app (the engine commits
// the store as it goes). A press and release within one frame still reaches the game as one
// frame held.
//
// Drawing: the accelerated renderer with vsync, else SDL's software renderer. Frames are paced by
// the clock to the display's refresh unless the renderer's vsync is seen to hold, and to 20 a
// second while the window is minimised (FramePacer.h). The engine's screen is the letterboxed
// play area in drawable pixels, so UI and art are rasterised for the real pixel density.
//
// Vibration: a short shake of the picture (WindowShake.h). The network is the machine's
// (SystemReachability: CAKESHOP_NETWORK_FILE can say offline); remote settings come from
// remote.json in the data folder (and remote_settings.json, its older name), refreshed once per
// run over https when content/config.json names an address; downloads run on libcurl. The mouse wheel scrolls lists.
//
// Sound: the window opens the audio device as it starts, on a thread of its own while the window
// and the first scene are made, and closes it before SDL shuts down; on a machine without one it
// plays on silently after one log line. SDL_AUDIODRIVER picks the driver
// (the window test records through "disk").
//
// With no display (no X11, Wayland or KMS/DRM), it says so in one line naming --headless and
// exits with status 1; SDL's offscreen and dummy drivers are used only when SDL_VIDEODRIVER asks.
// --quit-after-frames N closes the window after N frames (the CI smoke test under Xvfb);
// --screenshot-on-quit FILE.png then saves the last frame as the window showed it, bars included.
// Nothing is read from the environment for them: a release binary has no hidden switches.
// Helper programs the game starts (xdg-open, notify-send) are reaped here, about once a second.
#include <SDL2/SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/FramePacer.h"
#include "platform/app/FrameStats.h"
#include "platform/app/GamepadInput.h"
#include "platform/audio/Audio.h"
#include "platform/render/Capture.h"
#include "platform/services/ChildProcess.h"
#include "platform/services/LogEcho.h"
#include "platform/engine/Engine.h"
#include "platform/render/PresentGate.h"
#include "platform/render/Renderer.h"
#include "platform/render/RetainedScreen.h"
#include "platform/services/WallClock.h"
#include "platform/app/WindowShake.h"

namespace cs {

namespace {

constexpr int kStartWidth = 540;  // logical window size; the drawable may be larger on HiDPI
constexpr int kStartHeight = 960;
constexpr float kMaxFrameSeconds = 0.1f;
constexpr double kFirstFrameArtBudgetMs = 400.0;  // the first frame waits this long at most for its art
// A later frame that first shows a screen (a decoration screen at the oven's hand-off) waits this
// long at most for art never drawn before; what is not ready follows a frame or two later. With
// vsync a frame that misses one refresh takes 33 ms: with 8 ms of waiting the hand-off frame took
// 29 to 38 ms, with 2 ms 20 to 25 ms.
constexpr double kNewArtWaitMs = 2.0;
constexpr SDL_Color kBarColour{0xF3, 0xDF, 0xB8, 0xFF};  // vanilla shade: soft beside any scene

// The heap in use (malloc's own count, mapped blocks included), for --stats; 0 without glibc.
size_t HeapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

// The display's refresh rate, 0 where it does not say (FramePacer then takes 60).
double DisplayRefreshHz(int display) {
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
    return mode.refresh_rate;
}

// The largest 9:16 rectangle centred in the output.
SDL_Rect FitPortrait(int outW, int outH) {
    int w = outW;
    int h = w * 16 / 9;
    if (h > outH) {
        h = outH;
        w = h * 9 / 16;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(outW - w) / 2, (outH - h) / 2, w, h};
}

// Without an explicit SDL_VIDEODRIVER, only real displays count: SDL would otherwise fall back to
// its offscreen driver and "open" a window nobody sees.
void ChooseVideoDrivers() {
    if (const char* set = std::getenv("SDL_VIDEODRIVER"); set && *set) return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
}

// Full screen by F11, and back to the window it was. A window manager makes a window full screen
// when asked (X11's _NET_WM_STATE, Wayland's xdg-shell); on X11 without one nothing answers, and
// SDL would lay out for the display inside the unchanged window, so there the window is moved and
// sized over the display itself. The windowed size and place are kept to give back.
class FullscreenToggle {
public:
    explicit FullscreenToggle(SDL_Window* window) : window_(window) {}

    bool Full() const { return full_; }

    void Set(bool full) {
        if (full == full_) return;
        if (full) {
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            covering_ = !HasWindowManager();
            if (covering_) {
                SDL_Rect display{};
                const int index = std::max(0, SDL_GetWindowDisplayIndex(window_));
                if (SDL_GetDisplayBounds(index, &display) != 0) return;
                SDL_SetWindowBordered(window_, SDL_FALSE);
                SDL_SetWindowPosition(window_, display.x, display.y);
                SDL_SetWindowSize(window_, display.w, display.h);
            } else if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
                return;
            }
        } else {
            if (covering_) SDL_SetWindowBordered(window_, SDL_TRUE);
            else SDL_SetWindowFullscreen(window_, 0);
            if (windowed_.w > 0 && windowed_.h > 0) {
                SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
                SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            }
        }
        full_ = full;
    }

    // A window that opened in full screen (--fullscreen) counts as full.
    void OpenedFull() { full_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

private:
    // On X11 a window manager frames the window and says how (_NET_FRAME_EXTENTS, which SDL reads
    // for the border sizes); with none, the borders are all 0. Other video drivers have their
    // compositor. A manager that frames nothing is treated as none: the window laid over the
    // display is full screen there too.
    bool HasWindowManager() const {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::string_view(driver) != "x11") return true;
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return false;
        return top > 0 || left > 0 || bottom > 0 || right > 0;
    }

    SDL_Window* window_;
    bool full_ = false;
    bool covering_ = false;  // full screen made by hand, without a window manager
    SDL_Rect windowed_{};
};

// The one pointer the game sees, from the mouse or the first finger.
class Pointer {
public:
    // Window pixels -> the play area's pixels, origin at its bottom left.
    void SetMapping(float scaleX, float scaleY, const SDL_Rect& play) {
        scaleX_ = scaleX;
        scaleY_ = scaleY;
        play_ = play;
    }

    void OnEvent(const SDL_Event& e, int outW, int outH) {
        switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            MoveTo(e.button.x * scaleX_, e.button.y * scaleY_);
            SetHeld(e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || finger_ != kNoFinger) return;
            MoveTo(e.motion.x * scaleX_, e.motion.y * scaleY_);
            break;
        case SDL_FINGERDOWN:
            if (finger_ != kNoFinger) return;
            finger_ = e.tfinger.fingerId;
            MoveTo(e.tfinger.x * outW, e.tfinger.y * outH);
            SetHeld(true);
            break;
        case SDL_FINGERMOTION:
            if (e.tfinger.fingerId == finger_) MoveTo(e.tfinger.x * outW, e.tfinger.y * outH);
            break;
        case SDL_FINGERUP:
            if (e.tfinger.fingerId != finger_) return;
            MoveTo(e.tfinger.x * outW, e.tfinger.y * outH);
            finger_ = kNoFinger;
            SetHeld(false);
            break;
        default:
            break;
        }
    }

    // This frame's pointer; a press released before the frame still counts as held once.
    void Fill(FrameInput& input) {
        input.pointer = position_;
        input.pointerHeld = held_ || pressedSinceFrame_;
        pressedSinceFrame_ = false;
    }

    void Release() {  // focus lost: no button stays down behind the game's back
        held_ = false;
        finger_ = kNoFinger;
    }

private:
    static constexpr SDL_FingerID kNoFinger = -1;
    void MoveTo(float outX, float outY) {
        position_ = {outX - static_cast<float>(play_.x), static_cast<float>(play_.h) - (outY - static_cast<float>(play_.y))};
    }
    void SetHeld(bool held) {
        if (held) pressedSinceFrame_ = true;
        held_ = held;
    }

    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    SDL_Rect play_{0, 0, 1, 1};
    Vec2 position_{};
    bool held_ = false;
    bool pressedSinceFrame_ = false;
    SDL_FingerID finger_ = kNoFinger;
};

// The whole drawable as drawn this frame (before it is presented).
void SaveWindowPicture(SDL_Renderer* renderer, const std::filesystem::path& file) {
    RgbaImage image;
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_GetRendererOutputSize(renderer, &image.width, &image.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
    std::string error;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), image.width * 4) != 0)
        error = SDL_GetError();
    else
        WriteImageFile(image, file, error);
    if (!error.empty()) Log("window: cannot save the picture: " + error);
}

struct SdlSession {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ~SdlSession() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// The audio device for the window's whole run: allowed and opened on a thread of its own while the
// window and the first scene are made (a failure is one log line, written when the game first
// needs the device or after the first frame), closed again before the SDL session shuts SDL down.
struct AudioSession {
    AudioSession() {
        AudioDevice::Get().AllowOpening(true);
        AudioDevice::Get().OpenInBackground();
    }
    ~AudioSession() {
        AudioDevice::Get().Close();
        AudioDevice::Get().AllowOpening(false);
    }
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;
};

// The engine with its first scene activated, and a renderer (without an SDL renderer yet) that
// has sent that scene's art to its workers; `error` says why not.
struct FirstScene {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Renderer> renderer;
    std::string error;
    std::vector<std::pair<const char*, double>> steps;  // how long each took, for the start's log line
};

FirstScene MakeFirstScene(const AppOptions& options, SDL_Rect play, const StartTimeline& startup, LogEcho& echo) {
    FirstScene made;
    const double began = startup.Now();
    EngineConfig config;
    config.contentDir = options.contentDir;
    config.systemConfig = options.systemConfig;
    config.soundsDir = options.soundsDir;
    config.dataDir = options.dataDir;
    config.cacheDir = options.cacheDir;
    // --seed 0 cannot be told from no --seed: both take a fresh seed.
    config.seed = options.seed != 0 ? options.seed : static_cast<uint64_t>(SDL_GetPerformanceCounter());
    config.screenWidth = play.w;
    config.screenHeight = play.h;
    config.headless = false;
    config.clock = std::make_shared<SystemWallClock>();
    config.network = std::make_shared<SystemReachability>();
    config.remote = std::make_shared<RemoteSettings>();
    config.http = std::make_shared<CurlHttpClient>();
    config.gameKeys = options.gameKeys;
    const std::string remoteProblem = LoadStoredRemoteSettings(*config.remote, options.dataDir);
    made.engine = std::make_unique<Engine>(config);
    Engine& engine = *made.engine;
    const double engineMade = startup.Now();
    // The run's one look for newer settings; nothing is sent when the packager named no address.
    FetchRemoteSettings(engine.Http(), config.remote, engine.PackagerConfig().Text("remoteSettingsUrl"), options.dataDir);
    // What the engine logged while it started (a damaged configuration file, content trouble) is
    // echoed too, as the grown-up reading the log needs it most.
    for (const ServiceEntry& e : engine.GetServices().All(Channel::Logs)) echo.Line(e.text, e.debug);
    engine.GetServices().echo = &echo;
    if (!remoteProblem.empty()) Log(remoteProblem);
    // Once, for the grown-up who wants to back it up or start afresh.
    if (!options.dataDir.empty()) {
        std::error_code ec;
        const std::filesystem::path store = std::filesystem::absolute(options.dataDir / "progress.db", ec);
        Log("progress: kept in " + (ec ? options.dataDir / "progress.db" : store).string());
    }
    if (Notifications::UserTimersAvailable())
        engine.GetNotifications().UseUserTimers({options.contentDir / "art" / "ui", engine.Clock().Now().utcTicks});

    std::string first = options.firstScene;
    if (first.empty()) first = engine.SceneNameOf(0);
    if (first.empty()) first = "Showcase";
    if (!engine.LoadScene(first)) {
        made.error = "cannot start with scene '" + first + "': " + engine.lastLoadError;
        return made;
    }
    engine.ActivateLoadsNow();  // the first frame shown has the scene
    const double sceneMade = startup.Now();

    made.renderer = std::make_unique<Renderer>(nullptr);
    made.renderer->SetViewport(play.x, play.y, play.w, play.h);
    // SVG art is rasterised off the drawing thread, so first uses and resizes never stall a frame.
    made.renderer->UseRasterWorkers(Renderer::SuggestedRasterWorkers(), kNewArtWaitMs);
    made.renderer->QueueArt(engine);
    made.steps = {{"engine", engineMade - began}, {"scene", sceneMade - engineMade}, {"art queued", startup.Now() - sceneMade}};
    return made;
}

}  // namespace

bool FullscreenRemembered(const ProgressStore& store) {
    const std::optional<StoreValue> v = store.Find(kFullscreenKey);
    return v && v->type == StoreType::Int && v->i == 1;
}

void RememberFullscreen(ProgressStore& store, bool full) {
    store.SetInt(kFullscreenKey, full ? 1 : 0);
    store.SaveOutsideHold(kFullscreenKey);  // a window's choice is no part of the order under way
    store.CommitNow();  // a choice made a moment before the power goes is still kept
}

int RunWindow(const AppOptions& options) {
    StartTimeline startup;
    startup.Mark("program");
    // What the log prints on stderr: debug lines only with --verbose, a repeated line once with
    // its count. Made before the engine and kept until after it, which logs as it closes.
    LogEcho echo(options.verbose);
#if defined(__GLIBC__)
    // Rasterisation workers each get a heap of their own, and glibc's sliding threshold would keep
    // every freed picture buffer (8 MB for a full-screen backdrop) in them: big blocks are mapped
    // and unmapped instead, so what a picture took goes back once its texture is made.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    ChooseVideoDrivers();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cakeshop: no display is available (no X11, Wayland or KMS/DRM); "
                             "run without one with --headless --script FILE\n");
        return 1;
    }
    SdlSession sdl;
    startup.Mark("display");
    const AudioSession audio;  // nothing else starts an SDL subsystem until it has opened

    // Start at the size asked for, else at 540 x 960, smaller when the desktop is shorter than that.
    int startW = kStartWidth, startH = kStartHeight;
    SDL_Rect usable{};
    if (options.windowWidth > 0) {
        startW = options.windowWidth;
        startH = options.windowHeight;
    } else if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.h * 9 / 10 < startH) {
        startH = std::max(320, usable.h * 9 / 10);
        startW = startH * 9 / 16;
    }
    sdl.window = SDL_CreateWindow("Cake Shop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, startW, startH,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                      (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!sdl.window) {
        std::fprintf(stderr, "cakeshop: cannot open a window (%s); run without one with --headless --script FILE\n", SDL_GetError());
        return 1;
    }
    SDL_SetWindowMinimumSize(sdl.window, 180, 320);
    startup.Mark("window");
    // The drawable's size before there is a renderer to ask (the same on every desktop but a
    // HiDPI one, which the layout after the renderer catches).
    int outW = 0, outH = 0;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(sdl.window, &outW, &outH);
#else
    SDL_GetWindowSize(sdl.window, &outW, &outH);
#endif
    SDL_Rect play = FitPortrait(outW, outH);

    // The engine, its first scene and the queueing of that scene's art are made on a thread of
    // their own while this one makes the renderer (an OpenGL context: a tenth of a second with
    // Mesa), so the art is rasterised meanwhile too. Nothing there uses SDL's video, and nothing
    // here touches the engine or its renderer until the thread has been joined.
    FirstScene prepared;
    std::jthread preparing([&] {
        prepared = MakeFirstScene(options, play, startup, echo);
        SDL_TLSCleanup();  // SDL's error text for this thread, which SDL frees only for its own threads
    });
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) {
        std::fprintf(stderr, "cakeshop: cannot draw in the window (%s)\n", SDL_GetError());
        return 1;
    }
    startup.Mark("renderer");
    preparing.join();
    if (!prepared.error.empty()) {
        std::fprintf(stderr, "cakeshop: %s\n", prepared.error.c_str());
        return 1;
    }
    startup.Mark("scene wait");
    for (const auto& [step, ms] : prepared.steps) startup.Alongside(step, ms);
    std::unique_ptr<Engine>& engine = prepared.engine;
    std::unique_ptr<Renderer>& renderer = prepared.renderer;
    renderer->Attach(sdl.renderer);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl.renderer, &info);
    const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    int paceDisplay = SDL_GetWindowDisplayIndex(sdl.window);
    FramePacer pacer(vsync, DisplayRefreshHz(paceDisplay));
    const std::string rate = std::to_string(static_cast<int>(std::lround(pacer.RefreshHz()))) + " fps";
    Log(std::string("window: renderer ") + (info.name ? info.name : "?") +
        (vsync ? " says it has vsync (believed once its presents come a refresh apart)" : ", paced by the clock to " + rate));

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> statsFile(nullptr, &std::fclose);
    if (!options.statsFile.empty()) {
        statsFile.reset(std::fopen(options.statsFile.c_str(), "w"));
        if (!statsFile) {
            std::fprintf(stderr, "cakeshop: cannot write the frame times to '%s'\n", options.statsFile.c_str());
            return 1;
        }
        std::fputs(FrameStats::CsvHeader().c_str(), statsFile.get());
    }
    FrameStats stats;
    bool overlay = false;
    std::string overlayText;
    double drawMs = 0.0;

    bool artPrepared = false;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    auto msSince = [&](uint64_t from) { return static_cast<double>(SDL_GetPerformanceCounter() - from) * 1000.0 / frequency; };
    // Each frame is drawn deferred. One that would put the same picture on the screen as the last
    // presented is neither drawn nor presented, and waits as its present would have; the layers
    // below a frame's first change are copied from a texture that keeps them drawn (PresentGate.h,
    // RetainedScreen.h). The renderer draws at the play area's origin; the picture is placed in
    // the play area, shaken or not.
    std::vector<RecordedDraw> frameDraws;
    renderer->DeferDraws(&frameDraws);
    PresentGate gate;
    RetainedScreen kept(sdl.renderer);
    SDL_Point drawAt{0, 0};  // the play area's top left this frame, the shake's jolt included
    bool presentFrame = true;
    engine->drawHook = [&] {
        const uint64_t start = SDL_GetPerformanceCounter();
        // The first scene's art all at once, on every worker, once its first frame has laid it out.
        if (!artPrepared) renderer->PrepareArt(*engine, kFirstFrameArtBudgetMs);
        artPrepared = true;
        renderer->Draw(*engine);
        if (overlay) gate.Wake();
        const FrameChange change = gate.Compare(frameDraws, renderer->Stats(), play.w, play.h);
        presentFrame = change.present;
        if (presentFrame) {
            SDL_RenderSetViewport(sdl.renderer, nullptr);
            // The bars, where the play area leaves any.
            if (drawAt.x != 0 || drawAt.y != 0 || play.w != outW || play.h != outH) {
                SDL_SetRenderDrawColor(sdl.renderer, kBarColour.r, kBarColour.g, kBarColour.b, kBarColour.a);
                SDL_RenderClear(sdl.renderer);
            }
            kept.Draw(frameDraws, change, play.w, play.h, drawAt.x, drawAt.y);
        }
        renderer->EndDeferred(false);  // the frame's calls are made (or left): its unused textures may go
        if (presentFrame && overlay) {
            renderer->SetViewport(drawAt.x, drawAt.y, play.w, play.h);
            renderer->DrawOverlayText(overlayText);
            renderer->SetViewport(0, 0, play.w, play.h);
        }
        drawMs = msSince(start);
    };

    FullscreenToggle fullscreen(sdl.window);
    fullscreen.OpenedFull();
    if (!options.fullscreen && FullscreenRemembered(engine->Store())) {
        fullscreen.Set(true);
        Log(std::string("window: full screen, as F11 left it") + (fullscreen.Full() ? "" : " (the desktop refused it)"));
    }

    Pointer pointer;
    KeyboardAndPads controls;  // arrows, Enter, Space and gamepads: the focus ring's (FocusRing.h)
    WindowShake shake;  // the desktop's vibrator
    uint64_t vibrationsSeen = 0;  // sequence number of the next vibration to shake for
    auto relayout = [&] {
        int winW = 1, winH = 1;
        SDL_GetWindowSize(sdl.window, &winW, &winH);
        SDL_GetRendererOutputSize(sdl.renderer, &outW, &outH);
        play = FitPortrait(outW, outH);
        pointer.SetMapping(static_cast<float>(outW) / std::max(winW, 1), static_cast<float>(outH) / std::max(winH, 1), play);
        renderer->SetViewport(0, 0, play.w, play.h);  // drawn at the kept picture's origin
        if (play.w != engine->ScreenWidth() || play.h != engine->ScreenHeight()) engine->SetScreenSize(play.w, play.h);
    };
    relayout();

    const int quitAfter = options.quitAfterFrames;
    const uint64_t started = SDL_GetPerformanceCounter();
    uint64_t last = started;
    float dt = 1.0f / 60.0f;  // the first frame
    int frames = 0;
    uint64_t framesShown = 0;
    bool running = true;
    while (running) {
        const uint64_t frameStart = SDL_GetPerformanceCounter();
        FrameInput input;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            controls.OnEvent(e);
            gate.Wake();  // a touch, a key, a window shown again or resized: the next frame is presented
            if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
                gate.Lost();
                kept.Lost();
            }
            if (e.type == SDL_QUIT) running = false;
            else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) input.backKey = true;
                else if (e.key.keysym.sym == SDLK_F3) overlay = !overlay;
                else if (e.key.keysym.sym == SDLK_F11) {
                    fullscreen.Set(!fullscreen.Full());
                    RememberFullscreen(engine->Store(), fullscreen.Full());
                    relayout();
                }
            } else if (e.type == SDL_WINDOWEVENT) {
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    pointer.Release();
                    controls.Release();
                    engine->SetFocus(false);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    engine->SetFocus(true);
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    relayout();
                }
            } else if (e.type == SDL_MOUSEWHEEL) {
                input.wheel += static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            } else {
                pointer.OnEvent(e, outW, outH);
            }
        }
        if (!running) break;
        relayout();  // cheap; catches drawable changes that come without an event (moving to a HiDPI screen)
        pointer.Fill(input);
        input.controls = controls.Fill();
        const double seconds = static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
        const Vec2 jolt = shake.OffsetAt(seconds, static_cast<float>(play.w) * 0.012f);
        const SDL_Point at{play.x + static_cast<int>(std::lround(jolt.x)), play.y};
        if (at.x != drawAt.x || at.y != drawAt.y) gate.Wake();  // the picture moves (a shake, a resize)
        drawAt = at;
        renderer->SetViewport(0, 0, play.w, play.h);
        if (!options.screenshotOnQuit.empty()) gate.Wake();  // the last frame, whichever it is, is read back drawn
        drawMs = 0.0;
        const uint64_t logicStart = SDL_GetPerformanceCounter();
        engine->Frame(input, dt);
        const double engineMs = msSince(logicStart);
        for (const Services& services = engine->GetServices(); vibrationsSeen < services.Recorded(Channel::Vibrations); ++vibrationsSeen) {
            const ServiceEntry* v = services.At(Channel::Vibrations, vibrationsSeen);
            if (!v) continue;  // dropped: a long frame made more than the channel keeps
            const auto& fields = v->fields;
            const auto* ms = fields.empty() ? nullptr : std::get_if<int64_t>(&fields.front().second);
            shake.Vibrate(ms ? static_cast<int>(*ms) : 0, seconds);
        }
        if (engine->QuitRequested()) running = false;
        // Reminders whose time has come go to the desktop's notification service, about once a second.
        // Helpers started on earlier frames are reaped on the same beat.
        if (++framesShown % 60 == 1) {
            engine->GetNotifications().DeliverDue(engine->Clock().Now().utcTicks, options.contentDir / "art" / "ui");
            ReapFinishedChildren();
        }
        if (quitAfter > 0 && ++frames >= quitAfter) running = false;
        if (!running && !options.screenshotOnQuit.empty()) SaveWindowPicture(sdl.renderer, options.screenshotOnQuit);
        const uint64_t presentStart = SDL_GetPerformanceCounter();
        if (presentFrame) SDL_RenderPresent(sdl.renderer);
        if (framesShown == 1) {
            startup.Mark("first frame on screen");
            Log("window: " + startup.Line());
            AudioDevice::Get().FinishOpening();  // says so now if the device did not open
            controls.StartPads();  // after the audio device: pads plugged in now arrive as events
        }

        // Paced by the clock unless the renderer's vsync is seen to hold (FramePacer.h); minimised or
        // hidden, at a slow rate of its own. Once a second the window's display is checked for its rate.
        const uint32_t flags = SDL_GetWindowFlags(sdl.window);
        const bool hidden = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        if (framesShown % 60 == 0) {
            const int display = SDL_GetWindowDisplayIndex(sdl.window);
            if (display != paceDisplay) pacer.SetRefreshHz(DisplayRefreshHz(paceDisplay = display));
        }
        const FramePacer::Mode modeBefore = pacer.GetMode();
        const double afterAt = static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
        const double wait = presentFrame ? pacer.AfterPresent(afterAt, hidden) : pacer.AfterKeptFrame(afterAt, hidden);
        if (modeBefore != pacer.GetMode()) {
            char line[160];
            std::snprintf(line, sizeof line, "window: presents come %.1f ms apart, %s", pacer.ProbedIntervalSeconds() * 1000.0,
                          pacer.GetMode() == FramePacer::Mode::Vsync ? "vsync holds" : "vsync does not hold: paced by the clock");
            Log(line);
        }
        if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        const uint64_t now = SDL_GetPerformanceCounter();
        dt = std::min(static_cast<float>(static_cast<double>(now - last) / frequency), kMaxFrameSeconds);
        last = now;

        FrameSample sample;
        sample.frameMs = static_cast<double>(now - frameStart) * 1000.0 / frequency;
        sample.drawMs = drawMs;
        sample.logicMs = std::max(0.0, engineMs - drawMs);
        sample.presentMs = static_cast<double>(now - presentStart) * 1000.0 / frequency;
        sample.textureBytes = renderer->Stats().textureBytes + kept.Bytes();
        sample.presented = presentFrame;
        if (statsFile) {
            sample.heapBytes = HeapInUse();
            if (const Scene* active = engine->ActiveScene()) sample.scene = active->name;
        }
        stats.Add(static_cast<double>(frameStart - started) / frequency, sample);
        if (statsFile) std::fputs(stats.CsvLine().c_str(), statsFile.get());
        // Four times a second: a new text is a new texture.
        if (overlay && (overlayText.empty() || stats.Frames() % 15 == 0)) overlayText = stats.OverlayText();
    }
    engine->drawHook = nullptr;
    renderer->DeferDraws(nullptr);
    renderer.reset();  // textures before the SDL renderer
    engine.reset();    // closes the scenes and commits the store
    return 0;
}

}  // namespace cs
