// The programs on their sample projects (examples/), each run as a user runs it: from a
// working folder of its own, so that the project's files are found through the project
// directory, not the working folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "LoggingService.h"
#include "RunningProgram.h"

namespace {

// Real time for programs that run on the wall clock; generous for sanitizer builds.
constexpr int kStartMs = 30000;
constexpr int kEndMs = 10000;

const std::string kExamples = EXAMPLES_DIR;

std::string contentOf(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool abortedBy(const std::optional<int>& status, int sig) {
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == sig;
}

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zavo_programs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

  std::string folder;  // the programs' working folder and the test's own files
};

TEST_F(Programs, HarnwickHandsTheDevicesValuesToThePlantsElementsAndAbortsOnSigterm) {
  RunningProgram harnwick({HARNWICK_PROGRAM, "-path", kExamples + "/harnwick", "-db", "HarnwickDemo"},
                          folder);
  // The project's drv_MainArgs logs the work procedure: each value handed to an element.
  const std::regex speed("__<speed>__<([0-9]+)>");
  std::set<std::string> speeds;
  const bool changed = harnwick.awaitOutput(
      [&](const std::string& out) {
        for (auto it = std::sregex_iterator(out.begin(), out.end(), speed); it != std::sregex_iterator();
             ++it) {
          speeds.insert((*it)[1]);
        }
        return speeds.size() >= 2;
      },
      kStartMs);
  EXPECT_TRUE(changed) << harnwick.output();
  EXPECT_EQ(harnwick.output().find("connection error"), std::string::npos) << harnwick.output();

  harnwick.signal(SIGTERM);
  EXPECT_TRUE(abortedBy(harnwick.awaitEnd(kEndMs), SIGABRT)) << harnwick.output();
  EXPECT_NE(harnwick.output().find("The ZavoClient driver is being terminated by SIGTERM"),
            std::string::npos);
}

// One line protocol request from this process; the reply line.
class LineConnection {
 public:
  explicit LineConnection(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    timeval wait{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~LineConnection() { close(fd_); }
  bool connected() const { return connected_; }

  std::string ask(const std::string& request) {
    const std::string line = request + "\n";
    if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) return "<not sent>";
    std::string reply;
    char c = 0;
    while (recv(fd_, &c, 1, 0) == 1) {
      if (c == '\n') return reply;
      reply += c;
    }
    return "<no reply>";
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST_F(Programs, SelvaneServesAReadAndASetOfAnotherProcessAndAbortsOnSigterm) {
  // The server file of the test's own: any free port.
  const std::string serverFile = folder + "/zavo-server.cfg";
  std::ofstream(serverFile) << "port = 0\n";
  RunningProgram selvane(
      {SELVANE_PROGRAM, "-db", "SelvaneDemo", "-path", kExamples + "/selvane-demo", "-cfg", serverFile},
      folder);
  const std::regex listening("line protocol on 127\\.0\\.0\\.1:([0-9]+)");
  std::smatch found;
  ASSERT_TRUE(selvane.awaitOutput(
      [&](const std::string& out) { return std::regex_search(out, found, listening); }, kStartMs))
      << selvane.output();
  const std::string port = found[1];

  LineConnection client(static_cast<uint16_t>(std::stoi(port)));
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(client.ask("get Boiler Temperature"), "ok Boiler Temperature stamp=long:0 value=double:71.5");
  EXPECT_EQ(client.ask("set Boiler Setpoint value=double:68"), "ok");
  const std::string setpoint = client.ask("get Boiler Setpoint");
  EXPECT_NE(setpoint.find(" value=double:68"), std::string::npos) << setpoint;
  EXPECT_EQ(setpoint.find("stamp=long:0 "), std::string::npos) << setpoint;

  selvane.signal(SIGTERM);
  EXPECT_TRUE(abortedBy(selvane.awaitEnd(kEndMs), SIGABRT)) << selvane.output();
  EXPECT_NE(selvane.output().find("The ZavoServer Manager is being terminated by SIGTERM"),
            std::string::npos);
}

size_t rowsOf(const std::vector<ReceivedFile>& files) {
  size_t rows = 0;
  for (const ReceivedFile& file : files) {
    for (size_t at = file.content.find("<row "); at != std::string::npos;
         at = file.content.find("<row ", at + 1)) {
      ++rows;
    }
  }
  return rows;
}

TEST_F(Programs, MirelowSendsTheSampleHourAndWaitsForItsRestartAfterSigterm) {
  LoggingService service;
  // The sample project with the port of the test's own logging service.
  const std::string project = folder + "/project";
  ASSERT_EQ(std::system(("mkdir -p '" + project + "/config'").c_str()), 0);
  const std::string sample = kExamples + "/mirelow-demo";
  std::ofstream(project + "/config/config") << contentOf(sample + "/config/config");
  std::ofstream(project + "/mirelow.cfg") << contentOf(sample + "/mirelow.cfg");
  const std::string store = std::regex_replace(contentOf(sample + "/archive.store"),
                                               std::regex("\\b14860\\b"), std::to_string(service.port()));
  std::ofstream(project + "/archive.store") << store;

  RunningProgram mirelow({MIRELOW_PROGRAM, "-db", "Demo", "-path", project}, folder,
                         {std::string("LD_LIBRARY_PATH=") + PLUGIN_DIR});
  // Three elements with 120 values each in the hour.
  const bool sent =
      mirelow.awaitOutput([&](const std::string&) { return rowsOf(service.received()) >= 360; }, kStartMs);
  EXPECT_TRUE(sent) << mirelow.output();
  EXPECT_EQ(rowsOf(service.received()), 360u);

  // An orderly end that waits until 64 s have passed since the start: still running.
  mirelow.signal(SIGTERM);
  EXPECT_TRUE(mirelow.awaitText("msec for proper automatic restart", kEndMs)) << mirelow.output();
  EXPECT_NE(mirelow.output().find("The manager being terminated by SIGTERM"), std::string::npos);
  EXPECT_FALSE(mirelow.awaitEnd(100));
}

// Running: not ended, nor ended and waiting for its new parent to reap it.
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t state = text.rfind(") ");
  return state != std::string::npos && text[state + 2] != 'Z';
}

TEST_F(Programs, AProgramEndsWithTheTestProcessThatStartedIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t tester = fork();
  ASSERT_GE(tester, 0);
  if (tester == 0) {
    // Without a project Mirelow waits for a signal, silent; the test process ends without
    // its destructors, as a crash would end it.
    RunningProgram mirelow({MIRELOW_PROGRAM, "-db", "Nowhere"}, folder);
    mirelow.awaitText("has been suspended", kStartMs);
    const pid_t pid = mirelow.pid();
    _exit(write(fds[1], &pid, sizeof(pid)) == sizeof(pid) ? 0 : 1);
  }
  close(fds[1]);
  pid_t program = 0;
  const bool told = read(fds[0], &program, sizeof(program)) == sizeof(program);
  close(fds[0]);
  waitpid(tester, nullptr, 0);
  ASSERT_TRUE(told);
  bool ended = false;
  for (int i = 0; i < 1000 && !(ended = !running(program)); ++i) usleep(5000);
  EXPECT_TRUE(ended);
  if (!ended) kill(program, SIGKILL);
}

}  // namespace
