// The title screen drawn with OpenGL ES offscreen, started as the program
// starts it, with the placeholder content pack and a scripted server that has
// nothing to download: the picture is not blank, the same start gives the
// same picture, a message dialog shows its window centred where it was asked
// for, the title dimmed around it, and a mouse click on the start button logs in. Frames are 320x180 (the 1280x720 design area
// at a quarter), compared by sample points.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DesktopTestSupport.h"
#include "Data/SQLiteManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "Network/DownloadManager.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/GameApplication.h"
#include "Title/TitleScene.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/network/FakeHttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/Image.h"
#include "engine/scene/GLView.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/ControlButton.h"
#include "GameServer.h"
#include "Home/MypageScene.h"
#include "Gacha/GachaMenuScene.h"
#include "Home/MypageRoad.h"
#include "Others/OthersScene.h"
#include "Others/InquiryLayer.h"
#include "Others/ModelChangeLayer.h"
#include "Misc/ZVLabel.h"
#include "kit/KitTestSupport.h"
#include "support/AnswerWait.h"

namespace fs = std::filesystem;
using desktoptest::Frame;
using desktoptest::Pixel;

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 180;
constexpr float kScale = 0.25f;  // frame pixels per design point
const std::string kBase = "http://game.test";

std::string contentDir() { return std::string(ROBOLANE_BINARY_DIR) + "/content/"; }

engine::network::HttpClient* client() { return engine::network::HttpClient::getInstance(); }

// One start of the game on the offscreen back end: fresh settings and
// download folder (holding the content pack's master database), the content
// pack as the package, a scripted server answering the version check with
// nothing to download.
class OffscreenGame {
public:
    explicit OffscreenGame(int width = kFrameWidth, int height = kFrameHeight) {
        env.packageRoot = contentDir();
        engine::FileUtils::getInstance()->setPackageRoot(env.packageRoot);
        std::string downloadRoot = env.dataDir + "download/";
        fs::create_directories(downloadRoot + "Db");
        fs::copy_file(contentDir() + "Db/gamedata.db", downloadRoot + "Db/gamedata.db");
        engine::UserDefault::getInstance()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, downloadRoot);
        SQLiteManager::sharedInstance()->setDatabasePath(downloadRoot + "Db/gamedata.db");
        TutorialDirector::sharedInstance()->setProgress(0, 0);

        backend = std::make_shared<engine::network::FakeHttpBackend>();
        backend->answer("GET", kBase + "/api/version/*", 200, R"({"dlcversion":{},"gameversion":{}})");
        client()->discardPending();
        client()->setBackend(backend);
        NetworkManager::sharedInstance()->resetState();
        DownloadManager::sharedManager()->resetForTests();
        ServerConfig::setBaseUrl(kBase);
        NetworkDialog::setPresenter([this](const NetworkDialog::Request&) { ++networkDialogs; });

        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            error = app->lastError();
            app.reset();
        }
    }
    ~OffscreenGame() {
        app.reset();
        client()->discardPending();
        client()->setBackend(nullptr);
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        DialogLayer::resetHooks();
        TutorialDirector::sharedInstance()->setProgress(0, 0);
    }

    bool start() { return app && app->start(&game); }

    // One frame; answers sent and archives unpacked before it are handed
    // over in it (testsupport::waitForAnswers), so the same start runs through
    // the same frames however loaded the machine is.
    void frame() {
        testsupport::waitForAnswers();
        app->runFrames(1);
    }
    // Frames until the title shows its start button (false after `limit`).
    bool untilReady(int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            TitleLayer* title = TitleLayer::runningInstance();
            if (title && title->getState() == kLoadingStateReady && title->getStartButton()) return true;
            frame();
        }
        return false;
    }
    Frame capture() {
        app->captureNextFrame();
        frame();
        Frame f;
        f.rgba = app->lastFramePixels();
        f.width = app->frameWidth();
        f.height = app->frameHeight();
        return f;
    }

    kittest::KitEnvironment env;
    std::shared_ptr<engine::network::FakeHttpBackend> backend;
    std::unique_ptr<engine::DesktopApp> app;
    GameApplication game;
    std::string error;
    int networkDialogs = 0;
};

// The title, 30 frames after its start button came.
Frame titleFrame(OffscreenGame& game) {
    EXPECT_TRUE(game.untilReady());
    for (int i = 0; i < 29; ++i) game.frame();
    return game.capture();
}

// The colour of a content-pack picture at (x, y) from its top-left corner.
Pixel pictureAt(const std::string& relativePath, int x, int y) {
    Pixel p;
    engine::Image* image =
        engine::Image::createWithImageFile(engine::FileUtils::getInstance()->fullPathForFilename(relativePath));
    if (!image || x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight()) return p;
    const auto& data = image->getData();
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image->getWidth()) +
                     static_cast<std::size_t>(x)) * 4;
    p.r = data[i];
    p.g = data[i + 1];
    p.b = data[i + 2];
    p.a = data[i + 3];
    return p;
}

// The frame pixel showing the design point (x, y) (from the bottom-left).
Pixel frameAt(const Frame& f, float x, float y) {
    return f.at(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
}

::testing::AssertionResult same(const Pixel& a, const Pixel& b, int tolerance = 6) {
    return desktoptest::near(a, b.r, b.g, b.b, tolerance);
}

// Kept beside the other test pictures for a look when a case fails.
void keep(const Frame& f, const std::string& name) {
    engine::writePngFile(desktoptest::keptPicturesDir() + name, f.rgba, f.width, f.height);
}

#define START_OR_SKIP(game)                                                                              \
    if (!(game).app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << (game).error << ")"; \
    ASSERT_TRUE((game).start())

}  // namespace

TEST(TitleOffscreen, TheTitleIsDrawnAndTheSameStartGivesTheSamePicture) {
    Frame first;
    {
        OffscreenGame game;
        START_OR_SKIP(game);
        first = titleFrame(game);
        keep(first, "title-offscreen.png");
        EXPECT_EQ(game.networkDialogs, 0);
    }
    ASSERT_EQ(first.width, kFrameWidth);
    ASSERT_EQ(first.height, kFrameHeight);
    EXPECT_FALSE(first.blank());
    // More than a couple of colours: the start button and the other buttons are drawn.
    int differing = 0;
    const Pixel corner = first.at(0, 0);
    for (int y = 0; y < first.height; y += 4)
        for (int x = 0; x < first.width; x += 4)
            if (!same(first.at(x, y), corner, 0)) ++differing;
    EXPECT_GT(differing, 200);
    // The title's animation fills the display: its background shows in every
    // corner, sky above (lighter) and ground below, and its logo sits above
    // the start button.
    for (auto c : {std::pair<int, int>{2, 2}, {kFrameWidth - 3, 2}, {2, kFrameHeight - 3}, {kFrameWidth - 3, kFrameHeight - 3}}) {
        Pixel p = first.at(c.first, c.second);
        EXPECT_GT(p.r + p.g + p.b, 60) << "nothing drawn at the corner (" << c.first << ", " << c.second << ")";
    }
    Pixel sky = frameAt(first, 100, 560), ground = frameAt(first, 100, 40);
    EXPECT_GT(sky.r + sky.g + sky.b, ground.r + ground.g + ground.b);
    int logoInk = 0;
    for (float x = 480; x < 800; x += 4)
        for (float y = 460; y < 560; y += 4) {
            Pixel p = frameAt(first, x, y);
            logoInk += p.r > 230 && p.g > 230 && p.b > 230;
        }
    EXPECT_GT(logoInk, 20) << "no logo above the start button";

    Frame second;
    {
        OffscreenGame game;
        START_OR_SKIP(game);
        second = titleFrame(game);
    }
    ASSERT_EQ(second.rgba.size(), first.rgba.size());
    std::size_t different = 0;
    for (std::size_t i = 0; i < first.rgba.size(); ++i)
        if (first.rgba[i] != second.rgba[i]) ++different;
    EXPECT_EQ(different, 0u) << "bytes differ between two starts of the title";
}

TEST(TitleOffscreen, AMessageDialogShowsItsWindowCentredOverItsBackdrop) {
    OffscreenGame game;
    START_OR_SKIP(game);
    ASSERT_TRUE(game.untilReady());
    Frame title = game.capture();

    const engine::Vec2 centre(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f));
    DialogLayer* dialog = DialogLayer::showDialog("テスト", centre, kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    game.frame();
    Frame shown = game.capture();
    keep(shown, "title-offscreen-dialog.png");
    EXPECT_FALSE(shown.blank());

    // The window picture (576x384) centred on the dialog's point; around it
    // the translucent backdrop dims the title (the whole display).
    const std::string window = DialogLayer::kDefaultWindowPicture;
    const std::string backdrop = DialogLayer::kBackdropPicture;
    const float wl = centre.x - 288.0f, wb = centre.y - 192.0f;  // window's bottom-left
    Pixel dim = pictureAt(backdrop, 640, 360);
    ASSERT_GT(dim.a, 64) << "the backdrop dims";
    ASSERT_LT(dim.a, 200) << "the backdrop lets the title show through";
    auto dimmed = [&](const Pixel& under) {
        Pixel p;
        p.r = under.r * (255 - dim.a) / 255;
        p.g = under.g * (255 - dim.a) / 255;
        p.b = under.b * (255 - dim.a) / 255;
        return p;
    };
    struct Sample {
        float x, y;     // design point
        bool inWindow;  // else on the backdrop
    } samples[] = {
        {centre.x - 240.0f, centre.y, true},           // window, left part
        {centre.x + 240.0f, centre.y, true},           // window, right part
        {centre.x, centre.y + 160.0f, true},           // window, top part
        {centre.x - 240.0f, centre.y - 168.0f, true},  // window, bottom-left part
        {centre.x - 340.0f, centre.y, false},          // backdrop left of the window
        {centre.x + 340.0f, centre.y, false},          // backdrop right of the window
        {centre.x, centre.y + 240.0f, false},          // backdrop above
        {centre.x, centre.y - 240.0f, false},          // backdrop below (over the start button)
        {20.0f, 20.0f, false},                         // the display's corner
    };
    for (const Sample& s : samples) {
        Pixel expected = s.inWindow
                             ? pictureAt(window, static_cast<int>(s.x - wl), static_cast<int>(384.0f - (s.y - wb)))
                             : dimmed(frameAt(title, s.x, s.y));
        if (s.inWindow) ASSERT_EQ(expected.a, 255) << "windows are opaque";
        EXPECT_TRUE(same(frameAt(shown, s.x, s.y), expected))
            << (s.inWindow ? "window" : "backdrop") << " at (" << s.x << ", " << s.y << ")";
    }

    // Its OK button closes it; the title is back.
    ASSERT_NE(dialog->getFirstButton(), nullptr);
    dialog->onAgreeButtonClick();
    game.frame();
    Frame closed = game.capture();
    EXPECT_FALSE(same(frameAt(closed, centre.x - 240.0f, centre.y), frameAt(shown, centre.x - 240.0f, centre.y), 0));
}

TEST(TitleOffscreen, AClickOnTheStartButtonLogsIn) {
    OffscreenGame game;
    START_OR_SKIP(game);
    ASSERT_TRUE(game.untilReady());
    TitleLayer* title = TitleLayer::runningInstance();
    ASSERT_NE(title, nullptr);
    engine::ControlButton* start = title->getStartButton();
    ASSERT_NE(start, nullptr);
    // The button's centre in window pixels (from the top-left).
    engine::Size size = start->getContentSize();
    engine::Vec2 centre = start->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    int x = static_cast<int>(centre.x * kScale);
    int y = kFrameHeight - 1 - static_cast<int>(centre.y * kScale);
    auto mouse = [&](Uint32 type) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        game.app->handleEvent(e);
    };
    mouse(SDL_MOUSEBUTTONDOWN);
    game.frame();
    mouse(SDL_MOUSEBUTTONUP);
    game.frame();
    bool login = false;
    for (const auto& request : game.backend->requests())
        login = login || request.url.find("/api/account/login") != std::string::npos;
    EXPECT_TRUE(login) << "no login request after the click at (" << x << ", " << y << ")";
}

namespace {

// Design point to window pixel (from the top-left) of the quarter-size frame.
void mouseClick(OffscreenGame& game, const engine::Vec2& design) {
    int x = static_cast<int>(design.x * kScale);
    int y = kFrameHeight - 1 - static_cast<int>(design.y * kScale);
    for (Uint32 type : {static_cast<Uint32>(SDL_MOUSEBUTTONDOWN), static_cast<Uint32>(SDL_MOUSEBUTTONUP)}) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        game.app->handleEvent(e);
        game.frame();
    }
}

void escape(OffscreenGame& game) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    game.app->handleEvent(e);
    game.frame();
    game.frame();
}

template <typename T>
T* findIn(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* found = dynamic_cast<T*>(node)) return found;
    for (engine::Node* child : node->getChildren())
        if (T* found = findIn<T>(child)) return found;
    return nullptr;
}

engine::Vec2 centreOf(engine::Node* node) {
    engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
}

}  // namespace

TEST(TitleOffscreen, ASmallButtonsWindowDimsTheTitleAndClosesByClickOrEscape) {
    OffscreenGame game;
    START_OR_SKIP(game);
    ASSERT_TRUE(game.untilReady());
    Frame title = game.capture();
    TitleLayer* layer = TitleLayer::runningInstance();
    ASSERT_NE(layer, nullptr);
    layer->onModelChange();
    game.frame();
    Frame shown = game.capture();
    keep(shown, "title-offscreen-window.png");
    ASSERT_NE(findIn<ModelChangeLayer>(layer), nullptr);
    // The start button shows dimmed below the window's backdrop; a click on it does nothing.
    engine::Vec2 start = centreOf(layer->getStartButton());
    Pixel before = frameAt(title, start.x - 150, start.y), under = frameAt(shown, start.x - 150, start.y);
    EXPECT_LT(under.r + under.g + under.b, before.r + before.g + before.b);
    std::size_t requests = game.backend->requests().size();
    mouseClick(game, start);
    EXPECT_EQ(game.backend->requests().size(), requests);
    // Escape closes it, and the title shows as before.
    escape(game);
    EXPECT_EQ(findIn<ModelChangeLayer>(layer), nullptr);
    Frame closed = game.capture();
    EXPECT_TRUE(same(frameAt(closed, start.x - 150, start.y), before, 2));
    // Opened again, its close button closes it.
    layer->onInquiry();
    game.frame();
    InquiryLayer* inquiry = findIn<InquiryLayer>(layer);
    ASSERT_NE(inquiry, nullptr);
    mouseClick(game, centreOf(inquiry->getCloseButton()));
    EXPECT_EQ(findIn<InquiryLayer>(layer), nullptr);
    // Escape on the title asks whether to end the game.
    escape(game);
    Frame question = game.capture();
    keep(question, "title-offscreen-quit.png");
    DialogLayer* dialog = findIn<DialogLayer>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessageLabel()->getString(), JP::TXT_CONST_APP_END);
    escape(game);
    EXPECT_EQ(findIn<DialogLayer>(engine::Director::getInstance()->getRunningScene()), nullptr);
}

TEST(TitleOffscreen, TheFirstStartShowsTheDownloadsProgressBarAndCounter) {
    // A small content folder on the local server: three files of the
    // tutorial's folders, offered to a first install as the tutorial version.
    kittest::KitEnvironment scratch;
    std::string serverRoot = scratch.dataDir + "server/";
    fs::create_directories(serverRoot + "content/common/bic/download");
    fs::copy_file(contentDir() + "common/bic/download/bar.png", serverRoot + "content/common/bic/download/bar.png");
    fs::copy_file(contentDir() + "common/bic/download/bar_bg.png", serverRoot + "content/common/bic/download/bar_bg.png");
    robolane_server::ServerOptions options;
    options.dbPath = serverRoot + "state.db";
    options.contentDir = serverRoot + "content";
    options.tutorialContentVersion = "v0.0.6";
    robolane_server::GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    OffscreenGame game;
    if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
    client()->setBackend(nullptr);  // the real transfers
    ServerConfig::setBaseUrl(server.baseUrl());
    ASSERT_TRUE(game.start());
    Frame during;
    bool seen = false;
    // The download runs on worker threads; each frame comes once they have
    // answered, so the frame counts below do not depend on their speed.
    for (int n = 0; !seen && n < 60 * 60; ++n) {
        TitleLayer* title = TitleLayer::runningInstance();
        if (title && title->getState() == kLoadingStateDownloading &&
            DownloadManager::sharedManager()->getFilesNum() > 0) {
            during = game.capture();
            seen = true;
            break;
        }
        game.frame();
    }
    ASSERT_TRUE(seen) << "the download never started";
    keep(during, "title-offscreen-download.png");
    TitleLayer* title = TitleLayer::runningInstance();
    auto* count = dynamic_cast<ZVLabel*>(title->getChildByTag(TitleLayer::kTagCountLabel));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isVisible());
    EXPECT_NE(count->getString().find(" / 6"), std::string::npos) << count->getString();
    engine::Node* bar = title->getChildByTag(TitleLayer::kTagProgressBackground);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The bar's track is drawn where the title puts it: its middle shows the
    // track's dark inside, its ends the light rim.
    engine::Vec2 at = bar->getPosition();
    Pixel inside = frameAt(during, at.x - 200, at.y);
    EXPECT_LT(inside.r + inside.g + inside.b, 200) << "no bar track at (" << at.x << ", " << at.y << ")";

    // The download ends in the start button and the installed tutorial version.
    for (int n = 0; n < 60 * 60; ++n) {
        TitleLayer* t = TitleLayer::runningInstance();
        if (t && t->getState() == kLoadingStateReady) break;
        game.frame();
    }
    ASSERT_NE(TitleLayer::runningInstance(), nullptr);
    EXPECT_EQ(TitleLayer::runningInstance()->getState(), kLoadingStateReady);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(Constants::DLC_VERSION_KEY), "v0.0.6");
}

TEST(TitleOffscreen, AWideLowWindowShowsEveryControlAndTakesClicks) {
    // 1280x500 at a quarter: the screen area is kept in view (bars left and right).
    const int w = 320, h = 125;
    OffscreenGame game(w, h);
    START_OR_SKIP(game);
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    view->setKeptSize(engine::Size(misc::getScreenWD(), misc::getScreenHT()));
    ASSERT_TRUE(game.untilReady());
    Frame shot = game.capture();
    keep(shot, "title-offscreen-wide-low.png");
    TitleLayer* title = TitleLayer::runningInstance();
    ASSERT_NE(title, nullptr);
    // Every control and the player id label lie inside the frame.
    std::vector<engine::Node*> nodes;
    for (engine::Node* child : title->getChildren())
        if (dynamic_cast<engine::ControlButton*>(child) || dynamic_cast<ZVLabel*>(child)) nodes.push_back(child);
    ASSERT_GE(nodes.size(), 6u);
    for (engine::Node* node : nodes) {
        engine::Size size = node->getContentSize();
        engine::Rect frame = view->designToFrameRect(engine::Rect(node->convertToWorldSpace(engine::Vec2(0, 0)), size));
        EXPECT_GE(frame.getMinX(), 0.0f) << node->describe();
        EXPECT_GE(frame.getMinY(), 0.0f) << node->describe();
        EXPECT_LE(frame.getMaxX(), static_cast<float>(w)) << node->describe();
        EXPECT_LE(frame.getMaxY(), static_cast<float>(h)) << node->describe();
    }
    // The bars beside the design area stay black.
    EXPECT_TRUE(desktoptest::near(shot.at(1, h / 2), 0, 0, 0, 0));
    EXPECT_TRUE(desktoptest::near(shot.at(w - 2, h / 2), 0, 0, 0, 0));
    // A click where the start button shows logs in.
    engine::Rect start = view->designToFrameRect(engine::Rect(centreOf(title->getStartButton()), engine::Size()));
    for (Uint32 type : {static_cast<Uint32>(SDL_MOUSEBUTTONDOWN), static_cast<Uint32>(SDL_MOUSEBUTTONUP)}) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(start.origin.x);
        e.button.y = h - 1 - static_cast<int>(start.origin.y);
        game.app->handleEvent(e);
        game.frame();
    }
    bool login = false;
    for (const auto& request : game.backend->requests())
        login = login || request.url.find("/api/account/login") != std::string::npos;
    EXPECT_TRUE(login);
    view->setKeptSize(engine::Size());
}

