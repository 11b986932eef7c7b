// The reader as a process of its own, ended by SIGTERM in the states where
// it once would not end: a download that drips, a box on screen, settings
// that cannot be saved at the end.
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "demo-forum/DemoCommand.h"
#include "demo/DemoFixture.h"
#include "settings/SeenStore.h"
#include "support/TempDir.h"
#include "ui/Pump.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;

// What the test allows; the reader's own limit is a little more, for a
// loaded machine, and ends it with status 1.
constexpr int kEndMs = 3000;

// Something in the folder whose path relative to it begins with start.
bool HasEntry(const test::TempDir& dir, const std::string& start) {
  const fs::path folder = fs::path(dir.path() + start).parent_path();
  const std::string name = fs::path(start).filename().string();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(name, 0) == 0) return true;
  return false;
}

struct TSignalCase {
  const char* name;
  const char* fault;                                 // a demo forum rule, or ""
  std::function<void(const test::TempDir&)> before;  // the folder made hostile
  const char* ready;  // the start of a path in the folder once the state is reached
  const char* said;   // on standard error, or ""
  bool settingsWritten;
};

TEST(EndOnSignal, SigtermEndsTheReaderInTime) {
  const TSignalCase cases[] = {
      // Every board drips: the stored forum's and the check's, for minutes.
      {"a dripping download", "index\\.php/board=drip", nullptr, "Cache/Check", "", true},
      {"the box of a damaged read-marks file", "",
       [](const test::TempDir& d) { test::WriteAll(d.file(kSeenFileName), "not a database\n"); },
       "QFB.db.damaged-", "", true},
      {"settings that cannot be saved", "",
       [](const test::TempDir& d) { fs::create_directories(d.file("QFB.ini.tmp")); }, "Cache/Check",
       "Les paramètres n'ont pas pu être enregistrés", false},
  };
  for (const TSignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    demo::TDemoOptions options = test::DemoOptions();
    if (*c.fault) {
      demo::TFaultRule rule;
      std::string error;
      ASSERT_TRUE(demo::ParseFaultRule(c.fault, rule, error)) << error;
      options.Faults.push_back(rule);
    }
    test::RunningDemo demo(options);
    ASSERT_GT(demo.Port, 0);
    test::TempDir dir;
    // The reader keeps its files beside itself when it finds QFB.ini there.
    const std::string reader = dir.file("qfb");
    std::error_code ec;
    fs::create_hard_link(QFB_READER_PATH, reader, ec);
    if (ec) fs::copy_file(QFB_READER_PATH, reader);
    test::WriteAll(dir.file("QFB.ini"), "[URL]\r\ncPrefURL=http://127.0.0.1:" +
                                            std::to_string(demo.Port) + "/forum/\r\n");
    if (c.before) c.before(dir);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(reader), {});
    ASSERT_TRUE(p.waitForStarted(5000));
    const bool ready = test::PumpUntil([&] { return HasEntry(dir, c.ready); }, 20000);
    if (!ready) p.kill();
    ASSERT_TRUE(ready) << "the reader never got there: " << p.readAllStandardError().toStdString();
    // Settled in that state: the download under way, the box shown.
    test::PumpUntil([] { return false; }, 1000);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();

    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    const bool ended = p.waitForFinished(kEndMs);
    const qint64 took = t.elapsed();
    if (!ended) {
      p.kill();
      p.waitForFinished(5000);
    }
    EXPECT_TRUE(ended) << "still running " << kEndMs << " ms after SIGTERM";
    if (!ended) continue;
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << "after " << took << " ms: " << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << err.toStdString();
    const bool written = test::ReadAll(dir.file("QFB.ini")).find("kcVersion=") != std::string::npos;
    EXPECT_EQ(written, c.settingsWritten);
  }
}

}  // namespace
}  // namespace qfb
