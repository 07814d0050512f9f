// The web endpoints on the session's port.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <utility>

#include "net/base64.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

/// Writes a picture of flat colour `rgb` with a block of `accent` in one corner, as PNG or JPEG.
std::string pictureBytes(std::uint32_t rgb, std::uint32_t accent, bool jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    auto colour = [&](std::uint32_t c) {
        // `c` is 0xRRGGBB: for 0xE03020 the shifts give 224, 48 and 32. The red part is not
        // masked, so the top byte of `c` has to be zero.
        return SDL_MapRGBA(s->format, c >> 16, (c >> 8) & 255, c & 255, 255);
    };
    SDL_FillRect(s, nullptr, colour(rgb));
    SDL_Rect corner{0, 0, 24, 24};
    SDL_FillRect(s, &corner, colour(accent));
    // The name depends on the process id alone, so each call reuses it. Calls within one process
    // must not overlap, and the file is removed before returning.
    std::string path =
        (std::filesystem::temp_directory_path() / ("wsk-pic-" + std::to_string(::getpid())))
            .string();
    // JPEG is lossy even at quality 90, so its decoded pixels may differ slightly from the PNG of
    // the same picture. A match on these pictures cannot count on exact colours.
    if (jpeg) {
        IMG_SaveJPG(s, path.c_str(), 90);
    } else {
        IMG_SavePNG(s, path.c_str());
    }
    SDL_FreeSurface(s);
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator copies raw bytes, whereas istream_iterator would skip those that look
    // like whitespace and damage the picture.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

std::string base64(const std::string& bytes) {
    return net::encodeBase64(bytes);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The unnamed stream closes at the end of this statement, so the file is complete on disk when
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The index is the word's number: SetUp paints word2 with kColours[2], and the tests upload that
// colour to get "word2" back. White is left out because it is the accent of every picture here.
const std::uint32_t kColours[] = {0xE03020, 0x20A040, 0x2050E0, 0xF0D020,
                                  0x9030C0, 0x30C0C0, 0x806040, 0x000000};

class HttpTest : public ::testing::Test {
  protected:
    LogCapture log;  // before the server: its start is logged too
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-http-" + std::to_string(::getpid()))};
    // Everything the server is to find goes in place before start(), which already reads the word
    // pictures. A test that needs other settings stops the server, changes them and starts it
    // again.
    void SetUp() override {
        auto content = server.settings().contentDir;
        for (int w = 0; w < 8; ++w) {
            writeFile(content / "Words" / "Images" / ("word" + std::to_string(w) + ".png"),
                      pictureBytes(kColours[w], 0xFFFFFF, false));
            // On disk each sound lies in a folder named after its word, while clients ask for it
            // by bare file name. The content is plain text that differs per word, so a test can
            // tell which file was served.
            writeFile(content / "Words" / "Sounds" / ("word" + std::to_string(w)) /
                          ("word" + std::to_string(w) + "_English.ogg"),
                      "OggS-sound-of-word" + std::to_string(w));
        }
        // This file has to exist for the path tests to mean something: a 404 for a file that is
        // not there would prove nothing.
        writeFile(server.folder() / "secret.txt", "not for clients");
        server.settings().countryApiKey = "key-123";
        server.start();
    }
    HttpResult upload(const std::string& pictureBase64, const std::string& language = "tr") {
        // json::array states outright that "images" is a list, even with one picture. A bare brace
        // list is turned into an object by nlohmann::json whenever all its items are pairs
        // starting with a string.
        json body = {
            {"images", json::array({{{"content", pictureBase64}, {"language", language}}})}};
        return httpRequest(server.port(), "POST", "/app/vision/upload.php", body.dump());
    }
};

TEST_F(HttpTest, CountryLookupChecksTheKeyAndAnswersNoneOnLoopback) {
    EXPECT_EQ(httpRequest(server.port(), "POST", "/country.php?api_key=wrong").status, 403);
    EXPECT_EQ(httpRequest(server.port(), "POST", "/country.php").status, 403);
    HttpResult ok = httpRequest(server.port(), "POST", "/country.php?api_key=key-123");
    ASSERT_EQ(ok.status, 200);
    json place = json::parse(ok.body);
    for (const char* field :
         {"ip", "city", "state", "country", "country_code", "continent", "continent_code"}) {
        // Unknown fields hold the text "None". A field left out of the answer fails here too,
        // since operator[] would add it as null, which is not equal to "None".
        EXPECT_EQ(place[field], "None") << field;
    }
}

TEST_F(HttpTest, CountryLookupUsesAConfiguredTable) {
    server.stop();
    // The prefix "127." covers the loopback address the test connects from. The entry has no city,
    // so that field still falls back to "None", and the ip comes from the connection.
    writeFile(server.folder() / "countries.json",
              R"([{"prefix":"127.","country_code":"TR","state":"Izmir","country":"Turkey"}])");
    server.settings().countryTablePath = server.folder() / "countries.json";
    server.start();
    json place =
        json::parse(httpRequest(server.port(), "POST", "/country.php?api_key=key-123").body);
    EXPECT_EQ(place["country_code"], "TR");
    EXPECT_EQ(place["state"], "Izmir");
    EXPECT_EQ(place["ip"], "127.0.0.1");
    EXPECT_EQ(place["city"], "None");
}

TEST_F(HttpTest, UploadNamesTheWordWhosePictureWasPhotographed) {
    for (bool jpeg : {false, true}) {
        HttpResult r = upload(base64(pictureBytes(kColours[2], 0xFFFFFF, jpeg)));
        ASSERT_EQ(r.status, 200) << r.body;
        json words = json::parse(r.body);
        // Five candidates come back out of the eight words, best first. The strict score
        // comparison below makes sure that word2 did not come first through a tie.
        ASSERT_EQ(words.size(), 5u);
        EXPECT_EQ(words[0]["description"], "word2");
        EXPECT_EQ(words[0]["translatedWord"], "kelime2");
        EXPECT_EQ(words[0]["soundWord"], "word2_English.ogg");
        EXPECT_GT(words[0]["score"].get<double>(), words[1]["score"].get<double>());
    }
}

TEST_F(HttpTest, WordPicturesAreReadOnceWhenTheServerStarts) {
    // At start, not on the way of the first player who uploads a photo.
    EXPECT_EQ(log.linesWith("vision_pictures loaded=8").size(), 1u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(upload(base64(pictureBytes(kColours[i], 0xFFFFFF, false))).status, 200);
    }
    // The shorter search text would also find a second loading line with another count, so the
    // uploads cannot have caused a reload unnoticed.
    EXPECT_EQ(log.linesWith("vision_pictures").size(), 1u);
}

TEST_F(HttpTest, PhotosWaitForTheWorkersWhileSessionsGoOnAndAFullQueueIsBusy) {
    server.stop();
    server.settings().visionWorkers = 1;
    server.settings().visionQueue = 1;
    server.start();
    WorkerPool& workers = server.server().visionWorkers();
    // The one worker is held by a job of the test until `release`, at the latest at the end.
    std::promise<void> holding;
    std::promise<void> release;
    // Lets the worker go once, by an explicit call or at destruction. A promise throws on a second
    // set_value, so `done` turns the later call into nothing: exchange returns false the first
    // time and true from then on.
    struct Release {
        std::promise<void>& p;
        bool done = false;
        void operator()() {
            if (!std::exchange(done, true)) p.set_value();
        }
        ~Release() { (*this)(); }
    } releaseWorker{release};
    // share() turns the move-only future into a copyable one, which makes the lambda copyable as
    // well. `holding` is captured by reference and has to outlive the job.
    ASSERT_TRUE(workers.submit([&holding, released = release.get_future().share()] {
        holding.set_value();
        released.wait();
    }));
    // Until the job is actually running it may still take up the single queue place, and the first
    // photo would then be refused instead of queued.
    holding.get_future().wait();

    const std::string photo = base64(pictureBytes(kColours[3], 0xFFFFFF, true));
    // upload() blocks until its answer comes, so it needs a thread of its own. With launch::async
    // the call cannot be deferred, in which case it would not start before get().
    auto queued = std::async(std::launch::async, [&] { return upload(photo); });
    // The first photo must hold the queue place before the next is sent. Otherwise the second
    // could take it and wait for the held worker instead of getting its 503.
    ASSERT_TRUE(waitUntil([&] { return workers.waiting() == 1; }));
    // The queue is full: the next photo is told at once to come back later.
    HttpResult busy = upload(photo);
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(log.linesWith("http_refused path=/app/vision/upload.php status=503").size(), 1u);
    // The event thread is not held by the photos: a session is answered meanwhile.
    TestClient client(server.sessionUrl());
    EXPECT_EQ(client.sync(), "false");
    // Waiting zero seconds only polls. The timeout shows that the photo was still unanswered after
    // the session had its reply.
    EXPECT_EQ(queued.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // This must come before get(), which would otherwise wait for a worker that is itself waiting
    // for the release.
    releaseWorker();
    HttpResult answered = queued.get();
    ASSERT_EQ(answered.status, 200) << answered.body;
    EXPECT_EQ(json::parse(answered.body)[0]["description"], "word3");
    EXPECT_EQ(upload(photo).status, 200);  // room again
}

TEST_F(HttpTest, UploadTranslatesIntoTheRequestedLanguage) {
    HttpResult r = upload(base64(pictureBytes(kColours[4], 0xFFFFFF, false)), "de");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(json::parse(r.body)[0]["translatedWord"], "w4_2");
}

TEST_F(HttpTest, BrokenUploadsAreRefused) {
    auto photo = [](const std::string& bytes) {
        // The JSON is put together as text. That works without escaping because Base64 contains no
        // quotes or backslashes.
        return R"({"images":[{"content":")" + base64(bytes) + R"(","language":"tr"}]})";
    };
    const std::string jpeg = pictureBytes(kColours[1], 0xFFFFFF, true);
    std::string vast = pictureBytes(kColours[1], 0xFFFFFF, false);
    for (int at : {16, 20}) vast.replace(static_cast<std::size_t>(at), 4, "\x00\x01\x86\xa0");
    // Status 400 stands for a request that cannot be used as it is written: its JSON, its language
    // or its Base64. Status 422 stands for content that decodes but gives no readable picture. The
    // unknown language comes with well-formed Base64, so the 400 is due to the language.
    struct Case {
        const char* label;
        std::string body;
        int status;
    } cases[] = {
        {"a JPEG cut after its header", photo(jpeg.substr(0, 30)), 422},
        {"a PNG claiming 100000 x 100000 pixels", photo(vast), 422},
        {"not JSON", "{", 400},
        {"no images", R"({"images":[]})", 400},
        {"content not text", R"({"images":[{"content":5,"language":"tr"}]})", 400},
        {"unknown language", R"({"images":[{"content":"AAAA","language":"xx"}]})", 400},
        {"not Base64", R"({"images":[{"content":"***","language":"tr"}]})", 400},
        {"not a picture", R"({"images":[{"content":"aGVsbG8gd29ybGQ=","language":"tr"}]})", 422},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(httpRequest(server.port(), "POST", "/app/vision/upload.php", c.body).status,
                  c.status)
            << c.label;
    }
}

TEST_F(HttpTest, TwentyMegabyteUploadIsRefused) {
    std::string request =
        "POST /app/vision/upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/json\r\n"
        "Content-Length: 20971520\r\n\r\n{\"images\":[{\"content\":\"";
    // 20971520 is 20 * 1024 * 1024, but the request holds only the first few bytes of that body.
    // The 413 therefore has to follow from the announced length, without the rest arriving.
    EXPECT_EQ(rawHttpStatus(server.port(), request), 413);
    const std::string hundredMegabytes =
        "POST /app/vision/upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/json\r\nContent-Length: 104857600\r\n\r\n{";
    EXPECT_EQ(rawHttpStatus(server.port(), hundredMegabytes), 413);
    std::string chunked =
        "POST /app/vision/upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: "
        "chunked\r\n\r\n";
    // Announced chunk by chunk, the body is cut off at the cap.
    std::string chunk(1 << 20, 'A');
    char head[32];
    // Chunk sizes are written in hexadecimal: 1 << 20 is 1048576, so the line reads "100000".
    // Twenty such chunks make the same 20 MiB, with no Content-Length to give the total in
    // advance.
    std::snprintf(head, sizeof head, "%zx\r\n", chunk.size());
    for (int i = 0; i < 20; ++i) chunked += head + chunk + "\r\n";
    chunked += "0\r\n\r\n";
    EXPECT_EQ(rawHttpStatus(server.port(), chunked), 413);
    EXPECT_EQ(httpRequest(server.port(), "GET", "/remote-config.json").status,
              200);  // still serving
}

TEST_F(HttpTest, SoundFilesComeOnlyFromTheGeneratedSet) {
    HttpResult ok = httpRequest(server.port(), "GET", "/app/vision/sound_words/word3_English.ogg");
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "OggS-sound-of-word3");
    EXPECT_EQ(ok.contentType, "audio/ogg");
    // The names try plain and percent-encoded ways out of the folder, an absolute path, an encoded
    // NUL before another ending and an empty name. Even the real place on disk,
    // word3/word3_English.ogg, is a 404, and word9 does not exist since the words end at word7.
    for (const char* name : {"../../secret.txt", "..%2F..%2Fsecret.txt", "%2e%2e/%2e%2e/secret.txt",
                             "word3/word3_English.ogg", "/etc/passwd", "word3_English.ogg%00.txt",
                             "", "word9_English.ogg"}) {
        EXPECT_EQ(httpRequest(server.port(), "GET", std::string("/app/vision/sound_words/") + name)
                      .status,
                  404)
            << name;
    }
}

TEST_F(HttpTest, RemoteConfigNamesTheSessionAddressForTheClientVersion) {
    HttpResult r = httpRequest(server.port(), "GET", "/remote-config.json?version=2.10.1");
    ASSERT_EQ(r.status, 200);
    json config = json::parse(r.body);
    std::string expected =
        "ws://127.0.0.1:" + std::to_string(server.port()) + "/socket.io/?EIO=4&transport=websocket";
    // The version becomes part of the key with its dots as underscores: 2.10.1 gives
    // v2_10_1_server_ip.
    EXPECT_EQ(config["v2_10_1_server_ip"], expected);
    EXPECT_EQ(config["settings_target_language_dropdown"], true);
    EXPECT_EQ(config["force_target_language_english"], false);
    EXPECT_EQ(config["desktop_download_page"], "https://wordsky.example.org/download");
    // %22 is an encoded double quote. Such a version is refused with 400 and does not end up in a
    // key of the JSON.
    EXPECT_EQ(httpRequest(server.port(), "GET", "/remote-config.json?version=1_2%22").status, 400);
    // The address it hands out is a working session.
    TestClient client(expected);
    EXPECT_EQ(client.sync(), "false");
}

TEST(RemoteConfigSettings, TheDesktopDownloadPageIsTheOperatorsSetting) {
    // A plain TEST with a server of its own, so none of HttpTest's words or keys are set up. The
    // page has to be set before start().
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-http-page-" + std::to_string(::getpid()))};
    server.settings().desktopDownloadPage = "https://downloads.example.net/wordsky";
    server.start();
    HttpResult r = httpRequest(server.port(), "GET", "/remote-config.json");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(json::parse(r.body)["desktop_download_page"],
              "https://downloads.example.net/wordsky");
}

TEST_F(HttpTest, UnknownPathsAndWrongMethodsAreRefused) {
    EXPECT_EQ(httpRequest(server.port(), "GET", "/").status, 404);
    // The key is the right one here, so the 405 can only come from the method. Known paths answer
    // 405 to a wrong method, unknown ones 404.
    EXPECT_EQ(httpRequest(server.port(), "GET", "/country.php?api_key=key-123").status, 405);
    EXPECT_EQ(httpRequest(server.port(), "GET", "/app/vision/upload.php").status, 405);
}

}  // namespace
}  // namespace wordsky::server::testing
