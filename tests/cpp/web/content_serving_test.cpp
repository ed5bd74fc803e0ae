#include "web/content_serving.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "web/app_page.h"

namespace lockwren {
namespace {

TEST(ContentPath, NormalizesLikeTheShellDoes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/vault", "/vault"},
      {"/unlock/", "/unlock"},
      {"/assets/index-x.js/", "/assets/index-x.js"},
      {"/%69ndex.html", "/index.html"},
      {"/a%2Fb", "/a/b"},
      {"/bad%zzescape", "/bad%zzescape"},
      {"/cut%4", "/cut%4"},
      {"/%E4%B8%AD", "/\xE4\xB8\xAD"},
      {"//", "/"},
  };
  for (const auto& [request, expected] : cases) {
    EXPECT_EQ(normalize_content_path(request), expected) << request;
  }
}

class ContentTableTest : public ::testing::Test {
 protected:
  static std::string compress(const std::string& raw) {
    std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                          reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
  }

  ContentFile file(std::string_view path, const std::string& compressed, std::size_t size) {
    return {path, media_type_for(path), reinterpret_cast<const unsigned char*>(compressed.data()),
            compressed.size(), size};
  }

  std::string page = "<!DOCTYPE html><div id=\"app\"></div>";
  std::string script = "console.log('中文')";
  std::string page_z = compress(page);
  std::string script_z = compress(script);
};

TEST_F(ContentTableTest, FindsEntriesAndFallsBackToTheHostPage) {
  const std::array files = {file("/assets/index-x.js", script_z, script.size()),
                            file("/index.html", page_z, page.size())};
  EXPECT_EQ(find_content(files, "/assets/index-x.js")->path, "/assets/index-x.js");
  for (const char* other : {"", "/", "/vault", "/unlock", "/missing.css", "/assets"}) {
    EXPECT_EQ(find_content(files, other)->path, "/index.html") << other;
  }
  const std::array without_host_page = {file("/assets/index-x.js", script_z, script.size())};
  EXPECT_EQ(find_content(without_host_page, "/vault"), nullptr);
}

TEST_F(ContentTableTest, DecompressesToTheExactBytesAndRejectsDamage) {
  EXPECT_EQ(decompress(file("/assets/index-x.js", script_z, script.size())), script);
  std::string damaged = script_z;
  damaged[damaged.size() / 2] ^= 0x55;
  EXPECT_EQ(decompress(file("/x.js", damaged, script.size())), std::nullopt);
  EXPECT_EQ(decompress(file("/x.js", script_z, script.size() + 1)), std::nullopt);
}

TEST_F(ContentTableTest, ServesAppUrlsWithTypeNoCachingAndThePolicy) {
  const std::array files = {file("/assets/index-x.js", script_z, script.size()),
                            file("/index.html", page_z, page.size())};
  const auto script_answer = serve_content(files, "lockwren://app/assets/index-x.js?v=1#top");
  ASSERT_TRUE(script_answer.has_value());
  EXPECT_EQ(script_answer->body, script);
  EXPECT_EQ(script_answer->media_type, "text/javascript");
  using Headers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(script_answer->headers,
            (Headers{{"Content-Type", "text/javascript"},
                     {"Cache-Control", "no-store"},
                     {"Content-Security-Policy", std::string(web::kContentSecurityPolicy)}}));

  for (const char* url : {"lockwren://app", "lockwren://app/", "lockwren://app/vault?x"}) {
    const auto answer = serve_content(files, url);
    ASSERT_TRUE(answer.has_value()) << url;
    EXPECT_EQ(answer->body, page) << url;
  }
  for (const char* url : {"lockwren://other/index.html", "lockwren://apple/index.html",
                          "http://app/index.html", ""}) {
    EXPECT_EQ(serve_content(files, url), std::nullopt) << url;
  }
  std::string damaged = page_z;
  damaged[damaged.size() / 2] ^= 0x55;
  const std::array damaged_files = {file("/index.html", damaged, page.size())};
  EXPECT_EQ(serve_content(damaged_files, "lockwren://app/"), std::nullopt);
}

TEST(ContentMediaType, FollowsTheExtension) {
  EXPECT_EQ(media_type_for("/index.html"), "text/html");
  EXPECT_EQ(media_type_for("/assets/index-C_clFDKZ.js"), "text/javascript");
  EXPECT_EQ(media_type_for("/assets/index-D-x-tuZk.css"), "text/css");
  EXPECT_EQ(media_type_for("/favicon.svg"), "image/svg+xml");
  EXPECT_EQ(media_type_for("/unknown"), "application/octet-stream");
}

}  // namespace
}  // namespace lockwren
