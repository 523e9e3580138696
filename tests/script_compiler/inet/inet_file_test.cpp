// script_compiler tests: internet files against a server of our own on
// 127.0.0.1 (plain downloads, resume with Range, servers that ignore Range,
// statuses, redirects, HTTPS with a test authority, timeouts, limits,
// credentials and proxies), and the address helpers.
#include "files/http_file.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <optional>

#include "api/exports.h"
#include "api/fixture.h"
#include "base/msgid.h"
#include "files/exceptions.h"
#include "files/exceptions_test_access.h"
#include "files/file.h"
#include "files/mappedview.h"
#include "inet/inet_errors.h"
#include "inet/url.h"
#include "testserver.h"

namespace pvrc {
namespace {

using inettest::TestServer;
namespace inet = parv::inet;

// Size of the test resource; the transfers break off inside it.
constexpr size_t kResourceSize = 30000;
constexpr size_t kBreakAt = 10000;
// A resource larger than what a transfer buffers ahead of its reader.
constexpr size_t kBigSize = 3 * parv::inet_file::kMaxBuffered + 12345;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string viewbytes(const MappedFileView& v) {
  return std::string(reinterpret_cast<const char*>(v.data().data()), v.size());
}

// Reads an address whole through MappedFileView; the error code, or 0.
uint32_t download(const std::string& url, std::string& out, std::string* text = nullptr) {
  try {
    MappedFileView view;
    view.open(TextString(url));
    out = viewbytes(view);
    return 0;
  } catch (const parv::internet_file_exception& e) {
    if (text) *text = e.what();
    return parv::win32_exceptionTestAccess::code(e);
  }
}

class InternetFile : public testing::CompilerTest {
 protected:
  static void SetUpTestSuite() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_suite();
    dir_ = new std::string(::testing::TempDir() + "inet-" + info->name() + "-" +
                           std::to_string(getpid()));
    std::filesystem::create_directories(*dir_ + "/root");
    std::string data(kResourceSize, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    std::ofstream(*dir_ + "/root/obj.bin", std::ios::binary) << data;
    std::string big(kBigSize, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31 + i / 4099) & 0xFF);
    std::ofstream(*dir_ + "/root/big.bin", std::ios::binary) << big;
    certs_ = new inettest::Certificates;
    server_ = new TestServer;
    certsmade_ = certs_->make(*dir_ + "/certs");
    if (!certsmade_) return;
    started_ = server_->start(*dir_ + "/root", *dir_ + "/requests.log",
                              {{"good", certs_->goodcert, certs_->goodkey},
                               {"wrongname", certs_->wrongnamecert, certs_->wrongnamekey},
                               {"self", certs_->selfcert, certs_->selfkey}});
  }
  static void TearDownTestSuite() {
    delete server_;
    std::error_code ignored;
    std::filesystem::remove_all(*dir_, ignored);
    delete certs_;
    delete dir_;
    server_ = nullptr;
  }

  void SetUp() override {
    testing::CompilerTest::SetUp();
    ASSERT_TRUE(certsmade_) << "openssl could not make the test certificates";
    ASSERT_TRUE(started_) << "the test server did not start (python3 needed)";
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
      unsetenv(name);
    parv::inetsettings() = parv::InetSettings{};
    parv::inetsettings().cafile = certs_->cafile;
    parv::inetsettings().readwaitms = 5000;
    parv::inetsettings().openwaitms = 5000;
    logstart_ = server_->requests().size();
  }
  void TearDown() override {
    parv::inetsettings() = parv::InetSettings{};
    testing::CompilerTest::TearDown();
  }

  std::string local() const { return *dir_ + "/root/obj.bin"; }
  std::string url(const std::string& path, const std::string& listener = "plain") const {
    return server_->base(listener) + path;
  }
  // Requests the server saw during this test.
  std::vector<std::string> requests() const {
    auto all = server_->requests();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(logstart_, all.size())),
                                    all.end());
  }

  static std::string* dir_;
  static inettest::Certificates* certs_;
  static TestServer* server_;
  static bool certsmade_, started_;
  size_t logstart_ = 0;
};

std::string* InternetFile::dir_ = nullptr;
inettest::Certificates* InternetFile::certs_ = nullptr;
TestServer* InternetFile::server_ = nullptr;
bool InternetFile::certsmade_ = false;
bool InternetFile::started_ = false;

TEST_F(InternetFile, PlainDownloadGivesTheFileBytes) {
  std::string got;
  ASSERT_EQ(download(url("/files/obj.bin"), got), 0u);
  EXPECT_EQ(got, slurp(local()));
  // One request: the size and the data come from the same answer.
  auto seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "/files/obj.bin range=- auth=- proxy=0");
}

TEST_F(InternetFile, LibraryFromAnAddressEqualsLibraryFromTheLocalFile) {
  // A library build reads its inputs through the same file layer and must
  // give the same bytes for both roads.
  std::string fromlocal = *dir_ + "/local.obl", fromnet = *dir_ + "/net.obl";
  ASSERT_EQ(PvrcCreateLib(nullptr, local().c_str(), fromlocal.c_str(), 0), 1);
  std::string address = url("/files/obj.bin");
  ASSERT_EQ(PvrcCreateLib(nullptr, address.c_str(), fromnet.c_str(), 0), 1);
  EXPECT_TRUE(messages().empty());
  std::string a = slurp(fromlocal), b = slurp(fromnet);
  ASSERT_GT(a.size(), kResourceSize);
  EXPECT_EQ(a, b);
}

TEST_F(InternetFile, LinkOfADownloadedObjectEqualsLinkOfTheLocalFile) {
  std::string source = *dir_ + "/main.rul", object = *dir_ + "/root/main.obs";
  std::ofstream(source) << "number n;\nprogram\n  n = 1;\nendprogram\n";
  ASSERT_EQ(PvrcCompile(nullptr, source.c_str(), object.c_str(), 0), 1);
  ASSERT_TRUE(messages().empty());
  std::string fromlocal = *dir_ + "/local.pvx", fromnet = *dir_ + "/net.pvx";
  ASSERT_EQ(PvrcLink(nullptr, object.c_str(), fromlocal.c_str(), 0), 1);
  // With user information, which the map file must not show.
  std::string address = "http://user:pa%2Fss@" + server_->base().substr(7) + "/auth/main.obs";
  ASSERT_EQ(PvrcLink(nullptr, address.c_str(), fromnet.c_str(), 0), 1);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(slurp(fromnet), slurp(fromlocal));
  std::string map = slurp(*dir_ + "/net.map");
  EXPECT_EQ(map, slurp(*dir_ + "/local.map"));
  for (const char* secret : {"user", "pa/ss", "pa%2Fss"})
    EXPECT_EQ(map.find(secret), std::string::npos) << secret;

  // A failed download links nothing and leaves no output.
  std::string missing = *dir_ + "/missing.pvx";
  std::string gone = url("/status/404");
  EXPECT_EQ(PvrcLink(nullptr, gone.c_str(), missing.c_str(), 0), 0);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages()[0].id, msg::kFileException);
  EXPECT_EQ(messages()[0].file, gone);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(InternetFile, DroppedTransferResumesWithRange) {
  std::string got;
  ASSERT_EQ(download(url("/drop/obj.bin?at=" + std::to_string(kBreakAt)), got), 0u);
  EXPECT_EQ(got, slurp(local()));
  auto seen = requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "/drop/obj.bin range=- auth=- proxy=0");
  EXPECT_EQ(seen[1], "/drop/obj.bin range=bytes=10000- auth=- proxy=0");
}

TEST_F(InternetFile, LargeResourceArrivesWholeAcrossABreak) {
  // Larger than the data held ahead of the reader, so the transfer pauses
  // and goes on; the break falls in the middle.
  std::string got;
  std::string address = url("/drop/big.bin?at=" + std::to_string(kBigSize / 2 + 7));
  ASSERT_EQ(download(address, got), 0u);
  EXPECT_EQ(got.size(), kBigSize);
  EXPECT_TRUE(got == slurp(*dir_ + "/root/big.bin"));
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(InternetFile, ResumeThatDoesNotStartWhereTheDataEndedIsRefused) {
  // One server ignores Range and sends the whole body again (200), one
  // answers 206 from byte 0, one resumes a resource that has grown since:
  // none of them may be spliced onto the first 10,000 bytes.
  struct Case {
    const char* kind;
    const char* detail;
  } cases[] = {
      {"norange", "(asked for bytes from 10000 on; answer 200)"},
      {"shifted", "(asked for bytes from 10000 on; answer 206 from byte 0)"},
      {"grown", "(the resource changed its size from 30000 to 30100 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::string got, text;
    std::string address =
        url(std::string("/") + c.kind + "/obj.bin?at=" + std::to_string(kBreakAt));
    EXPECT_EQ(download(address, got, &text), inet::kRangeIgnored);
    EXPECT_EQ(text, inet::errortext(inet::kRangeIgnored) + " " + c.detail);
  }
  // Through the API: 8522 and no library left behind.
  std::string out = *dir_ + "/spliced.obl";
  std::string address = url("/norange/obj.bin?at=" + std::to_string(kBreakAt) + "&again=1");
  EXPECT_EQ(PvrcCreateLib(nullptr, address.c_str(), out.c_str(), 0), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kFileException);
  EXPECT_EQ(messages()[0].file, address);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(InternetFile, StatusesOutside2xxFailWithTheComposedCode) {
  struct Case {
    int status;
    size_t requests;  // 5xx are retried, 4xx are not
  } cases[] = {{404, 1}, {403, 1}, {500, 6}, {503, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    size_t before = requests().size();
    std::string got, text;
    const uint32_t composed = 0x80040000u | static_cast<uint32_t>(c.status + 54208);
    EXPECT_EQ(download(url("/status/" + std::to_string(c.status)), got, &text), composed);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", composed);
    EXPECT_EQ(text, "the server answered with HTTP status " + std::to_string(c.status) +
                        " (error " + hex + ")");
    EXPECT_EQ(requests().size() - before, c.requests);
  }
  EXPECT_EQ(inet::httpstatuserror(404), 0x8004D554u);
  // Through the API: 8522 naming the address, the status and its code.
  std::string address = url("/status/404");
  std::string out = *dir_ + "/missing.obl";
  EXPECT_EQ(PvrcCreateLib(nullptr, address.c_str(), out.c_str(), 0), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kFileException);
  EXPECT_EQ(messages()[0].file, address);
  EXPECT_NE(messages()[0].text.find("HTTP status 404 (error 0x8004D554)"), std::string::npos)
      << messages()[0].text;
}

TEST_F(InternetFile, ServerBusyOnceIsRetried) {
  std::string got;
  ASSERT_EQ(download(url("/flaky/obj.bin"), got), 0u);
  EXPECT_EQ(got, slurp(local()));
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(InternetFile, RedirectIsFollowed) {
  std::string got;
  ASSERT_EQ(download(url("/redirect/obj.bin"), got), 0u);
  EXPECT_EQ(got, slurp(local()));
  auto seen = requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], "/files/obj.bin range=- auth=- proxy=0");
}

TEST_F(InternetFile, HttpsWithTrustedAuthority) {
  std::string got;
  ASSERT_EQ(download(url("/files/obj.bin", "good"), got), 0u);
  EXPECT_EQ(got, slurp(local()));
}

TEST_F(InternetFile, CertificateErrorsAreFinal) {
  struct Case {
    const char* listener;
    bool trusttestauthority;
    uint32_t error;
  } cases[] = {
      {"self", true, inet::kCertUntrusted},       // self-signed
      {"wrongname", true, inet::kCertNameInvalid}, // issued for another host
      {"good", false, inet::kCertUntrusted},       // the system does not know our authority
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listener);
    parv::inetsettings().cafile = c.trusttestauthority ? certs_->cafile : "";
    std::string got, text;
    EXPECT_EQ(download(url("/files/obj.bin", c.listener), got, &text), c.error) << text;
    EXPECT_EQ(text.rfind(inet::errortext(c.error), 0), 0u) << text;
  }
  // No request got through the refused handshakes.
  EXPECT_TRUE(requests().empty());
}

TEST_F(InternetFile, RedirectFromHttpsToHttpIsRefused) {
  std::string target = url("/files/obj.bin");
  std::string got;
  EXPECT_EQ(download(url("/goto?url=" + target, "good"), got), inet::kRedirectFailed);
  // The plain address was never asked for.
  for (const std::string& r : requests()) EXPECT_EQ(r.find("/files/"), std::string::npos) << r;
  // Within https a redirect is followed.
  ASSERT_EQ(download(url("/goto?url=" + url("/files/obj.bin", "good"), "good"), got), 0u);
  EXPECT_EQ(got, slurp(local()));
}

TEST_F(InternetFile, UnreachableStalledAndSilentServersFailInBoundedTime) {
  parv::inetsettings().readwaitms = 300;
  parv::inetsettings().openwaitms = 300;
  // A port with no listener: bind one, note it, close it.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
  close(s);
  std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/obj.bin";

  struct Case {
    std::string address;
    uint32_t error;
  } cases[] = {
      {closed, inet::kCannotConnect},
      {url("/stall/obj.bin"), inet::kTimeout},
      {url("/silent"), inet::kTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto began = std::chrono::steady_clock::now();
    std::string got, text;
    EXPECT_EQ(download(c.address, got, &text), c.error) << text;
    // Six attempts of at most 300 ms each, and some slack.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  }
}

TEST_F(InternetFile, OversizedAnswerIsRefusedUnread) {
  std::string got, text;
  EXPECT_EQ(download(url("/huge"), got, &text), inet::kTooLarge);
  EXPECT_NE(text.find("the limit is 268435456"), std::string::npos) << text;
  EXPECT_EQ(requests().size(), 1u);
}

// A server that sends one byte every 0.2 s never stalls a read; the overall
// deadline ends it. Through the API (PvrcSetInfo type 8) a link reports it
// as 8522 with the address, its user information left out.
TEST_F(InternetFile, TricklingServerMeetsTheDeadline) {
  parv::inetsettings().deadlinems = 1000;
  auto began = std::chrono::steady_clock::now();
  std::string got, text;
  EXPECT_EQ(download(url("/trickle/obj.bin"), got, &text), inet::kDeadline) << text;
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
  EXPECT_EQ(text, "the transfer did not finish within the deadline (not finished within 1 s; "
                  "the deadline is set with PvrcSetInfo type 8)");

  EXPECT_EQ(PvrcSetInfo(nullptr, PVRC_INFO_NET_DEADLINE, -1), 0);
  ASSERT_EQ(PvrcSetInfo(nullptr, PVRC_INFO_NET_DEADLINE, 1), 1);
  EXPECT_EQ(PvrcQueryInfo(nullptr, PVRC_INFO_NET_DEADLINE), 1);
  std::string secret = "http://user:s3cret@" + server_->base().substr(7) + "/trickle/obj.bin";
  std::string out = *dir_ + "/trickle.pvx";
  EXPECT_EQ(PvrcLink(nullptr, secret.c_str(), out.c_str(), 0), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kFileException);
  EXPECT_EQ(messages()[0].file, url("/trickle/obj.bin"));
  EXPECT_NE(messages()[0].text.find("deadline"), std::string::npos);
  EXPECT_EQ(messages()[0].text.find("s3cret"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(out));
}

// PvrcStop reaches a link (it counts as running, as a compile does) while
// it waits on the network: the wait ends at once and nothing is written.
TEST_F(InternetFile, StopEndsALinkThatWaitsOnTheNetwork) {
  std::string out = *dir_ + "/stopped.pvx";
  std::atomic<int> stopped{-1};
  std::thread stopper([&stopped] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stopped = PvrcStop();
  });
  auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(PvrcLink(nullptr, url("/silent").c_str(), out.c_str(), 0), 0);
  stopper.join();
  EXPECT_EQ(stopped, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(PvrcStop(), 0);  // nothing runs any more
}

// Answers that break the protocol are named for what they are, not as a
// lack of memory or a refused redirect.
TEST_F(InternetFile, BrokenAnswersAreNamedForWhatTheyAre) {
  struct Case {
    const char* path;
    uint32_t error;
  } cases[] = {
      {"/bigheader", inet::kHeaderTooLarge},
      {"/manyheaders", inet::kHeaderTooLarge},
      {"/garbage", inet::kInvalidServerResponse},
  };
  for (const Case& c : cases) {
    std::string got, text;
    EXPECT_EQ(download(url(c.path), got, &text), c.error) << c.path << ": " << text;
  }
}

TEST_F(InternetFile, AnswerWithoutLengthReadsToItsEndButHasNoSize) {
  uint32_t error = 0;
  auto f = parv::http_file::open(TextString(url("/chunked/obj.bin")), 5000, error);
  ASSERT_TRUE(f) << error;
  std::string got(kResourceSize + 100, '\0');
  EXPECT_EQ(f->read(got.data(), got.size()), kResourceSize);
  got.resize(kResourceSize);
  EXPECT_EQ(got, slurp(local()));
  EXPECT_EQ(f->querysize(), -1);
  EXPECT_EQ(f->lasterror(), inet::kHeaderNotFound);
}

TEST_F(InternetFile, ReadsInPiecesOverOneRequest) {
  uint32_t error = 0;
  auto f = parv::http_file::open(TextString(url("/files/obj.bin")), 5000, error);
  ASSERT_TRUE(f) << error;
  std::string all = slurp(local());
  char buf[100];
  ASSERT_EQ(f->read(buf, 100), 100u);
  ASSERT_EQ(f->read(buf, 100), 100u);
  EXPECT_EQ(std::string(buf, 100), all.substr(100, 100));
  std::string rest(kResourceSize, '\0');
  EXPECT_EQ(f->read(rest.data(), rest.size()), kResourceSize - 200);  // short at the end
  EXPECT_EQ(rest.substr(0, kResourceSize - 200), all.substr(200));
  EXPECT_EQ(f->read(buf, 100), 0u);
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(f->size(), kResourceSize);
}

TEST_F(InternetFile, CredentialsAreDecodedAndNeverShown) {
  std::string base = server_->base();
  std::string withuser = "http://user:pa%2Fss@" + base.substr(7);
  std::string got;
  ASSERT_EQ(download(withuser + "/auth/obj.bin", got), 0u);
  EXPECT_EQ(got, slurp(local()));
  auto seen = requests();
  ASSERT_FALSE(seen.empty());
  // "user:pa/ss": the "/" reaches the server as it is.
  EXPECT_EQ(seen.back(), "/auth/obj.bin range=- auth=Basic dXNlcjpwYS9zcw== proxy=0");

  // A failure reports the address without user information.
  std::string out = *dir_ + "/creds.obl";
  std::string missing = withuser + "/status/404";
  EXPECT_EQ(PvrcCreateLib(nullptr, missing.c_str(), out.c_str(), 0), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kFileException);
  EXPECT_EQ(messages()[0].file, base + "/status/404");
  EXPECT_EQ(messages()[0].text.find("pa"), std::string::npos);
}

TEST_F(InternetFile, ProxyComesFromTheEnvironment) {
  // The test server plays the proxy: the request reaches it with the
  // whole address and no name is ever looked up.
  setenv("http_proxy", server_->base().c_str(), 1);
  std::string got;
  ASSERT_EQ(download("http://pvrc-test.invalid/files/obj.bin", got), 0u);
  EXPECT_EQ(got, slurp(local()));
  auto seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "/files/obj.bin range=- auth=- proxy=1");

  // A host on the bypass list is reached directly.
  setenv("no_proxy", "127.0.0.1", 1);
  ASSERT_EQ(download(url("/files/obj.bin"), got), 0u);
  EXPECT_EQ(requests().back(), "/files/obj.bin range=- auth=- proxy=0");
}

TEST(InternetAddress, DisplayFormHasNoUserInformation) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://host/a.obs", "http://host/a.obs"},
      {"http://user:secret@host:81/a.obs", "http://host:81/a.obs"},
      {"HTTPS://user@host/lib/a.obl?x=1", "HTTPS://host/lib/a.obl?x=1"},
      {"http://user:p@ss@host/a.obs", "http://host/a.obs"},
      // A raw "/" in a password is not an address; the secret still goes.
      {"http://user:pa/ss@host/a.obs", "http://host/a.obs"},
      {"/local/dir/a@b.obs", "/local/dir/a@b.obs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inet::displayurl(std::string_view(c.url)), c.shown) << c.url;
    EXPECT_STREQ(parv::file_exception(2, TextString(c.url)).path().narrow(), c.shown) << c.url;
  }
}

TEST(InternetAddress, OpenChecksTheAddressBeforeAnyTransfer) {
  struct Case {
    const char* url;
    uint32_t error;
  } cases[] = {
      {"ftp://host/a.obs", inet::kUnrecognizedScheme},
      {"http://host/a\r\nX-Injected: 1", inet::kInvalidUrl},
      {"http://user:pa/ss@host/a.obs", inet::kInvalidUrl},
      {"http://host:99999/a.obs", inet::kInvalidUrl},
  };
  for (const Case& c : cases) {
    uint32_t error = 0;
    EXPECT_EQ(parv::http_file::open(TextString(c.url), 1000, error), nullptr) << c.url;
    EXPECT_EQ(error, c.error) << c.url;
  }
  // Through trinkle::file the code comes back with a text of its own.
  trinkle::file f;
  uint32_t e = f.open(TextString("http://user:pa/ss@host/a.obs"), trinkle::file::read_access,
                      trinkle::file::creation::existing);
  parv::file_exception x(e, TextString("http://user:pa/ss@host/a.obs"));
  EXPECT_STREQ(x.what(), "the address is not valid");
  EXPECT_STREQ(x.path().narrow(), "http://host/a.obs");
}

TEST(InternetAddress, CrackDecodesUserInformationAndEncodesSpaces) {
  std::string canonical;
  ASSERT_EQ(inet::canonicalize("http://u%40x:pa%2Fss@Host:8080/my libs/a.obl?v=1", canonical), 0u);
  EXPECT_EQ(canonical, "http://u%40x:pa%2Fss@Host:8080/my%20libs/a.obl?v=1");
  parv::UrlParts p;
  ASSERT_EQ(inet::crackurl(canonical, p), 0u);
  EXPECT_EQ(p.scheme, parv::UrlScheme::http);
  EXPECT_EQ(p.user, "u@x");
  EXPECT_EQ(p.password, "pa/ss");
  EXPECT_EQ(p.port, 8080u);
  EXPECT_EQ(p.path, "/my%20libs/a.obl");
  EXPECT_EQ(p.extra, "?v=1");
  ASSERT_EQ(inet::crackurl("https://host/x", p), 0u);
  EXPECT_EQ(p.port, 443u);
}

}  // namespace
}  // namespace pvrc
