// The command line before any window: --help and --version answer on
// standard output and end the real program at once, an unknown option is
// refused in one line, and what the framework and the toolkit take passes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "viewer/app/CommandLine.h"

namespace {

// What one call to AnswerCommandLine gave back: its return code and everything it wrote to each of
// the two streams.
struct Answer {
    int code;
    std::string out, err;
};

// The arguments are given without the program name, which is put in front here, so argc is one
// more than the count of arguments passed. Both streams go to anonymous temporary files and are
// read back whole after the call.
Answer Ask(std::vector<const char*> args) {
    args.insert(args.begin(), "VrViewer");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Answer a{viewer_app::AnswerCommandLine(int(args.size()), args.data(), out, err), {}, {}};
    // Each file is read from its start after the call, one character at a time up to EOF, and then
    // closed, so each test case leaves no open file behind.
    for (auto [file, text] : {std::pair{out, &a.out}, std::pair{err, &a.err}}) {
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text->push_back(char(c));
        std::fclose(file);
    }
    return a;
}

// A case's code is the expected return value: -1 leaves the arguments to the normal start and
// prints nothing, 0 means the option was answered on standard output, and 2 means it was refused
// on standard error. The -1 cases include options the framework and the toolkit take.
TEST(CommandLine, OptionsAreAnsweredRefusedOrLeftToTheStart) {
    struct Case {
        std::vector<const char*> args;
        int code;
    } cases[] = {
        {{}, -1},
        {{"doc.dvi"}, -1},
        {{"/home/someone/doc.dvi"}, -1},
        {{"https://example.org/a.dvi"}, -1},
        {{"/Embedding"}, -1},
        {{"-automation"}, -1},
        {{"/p", "doc.dvi"}, -1},
        {{"-platform", "offscreen", "doc.dvi"}, -1},
        {{"-style=fusion"}, -1},
        {{"-reverse", "doc.dvi"}, -1},
        {{"--help"}, 0},
        {{"doc.dvi", "-h"}, 0},
        {{"--version"}, 0},
        {{"--frobnicate"}, 2},
        {{"doc.dvi", "-x"}, 2},
        {{"/zz"}, 2},
    };
    for (const Case& c : cases) {
        const Answer a = Ask(c.args);
        std::string line;
        // The arguments joined with spaces, so a failing expectation names its case.
        for (const char* s : c.args) line += std::string(s) + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(a.code, c.code);
        if (c.code == -1) {
            EXPECT_EQ(a.out + a.err, "");
        }
        if (c.code == 0) {
            EXPECT_EQ(a.err, "");
        }
        if (c.code == 2) {
            EXPECT_EQ(a.out, "");
            ASSERT_FALSE(a.err.empty());
            // The first newline being the last character means the refusal is one line ended by
            // exactly one newline.
            EXPECT_EQ(a.err.find('\n'), a.err.size() - 1) << a.err;
            // In every refused case the offending option is the last argument, so the message has
            // to quote it.
            EXPECT_NE(a.err.find(c.args.back()), std::string::npos) << a.err;
        }
    }
    // The usage text names both ways to give a document and each option that the start passes on.
    const std::string usage = Ask({"--help"}).out;
    for (const char* part : {"Usage: VrViewer", "DOCUMENT", "URL", "--help", "--version", "/Embedding", "-display"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    EXPECT_EQ(Ask({"--version"}).out, "Veloran Viewer 5.0\n");
}

// The real program, with a display that cannot be opened: any window, or
// the toolkit's start, would fail the run.
TEST(CommandLine, TheProgramAnswersWithoutAWindowWithinTwoSeconds) {
    // out and err are prefixes that the process's streams must start with; an empty err means
    // standard error must stay empty.
    struct Case {
        const char* arg;
        int code;
        const char* out;
        const char* err;
    } cases[] = {{"--help", 0, "Usage: VrViewer", ""},
                 {"--version", 0, "Veloran Viewer 5.0\n", ""},
                 {"--frobnicate", 2, "", "VrViewer: unknown option --frobnicate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An unknown platform plugin and no display variables: if the program got as far as
        // starting the toolkit's GUI, it could not succeed.
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        p.start(QStringLiteral(VELORAN_BINARY_DIR "/bin/VrViewer"), {QString::fromUtf8(c.arg)});
        // The 20 second limit only keeps a hung program from blocking the test; the real bound is
        // checked below.
        ASSERT_TRUE(p.waitForFinished(20000));
        const qint64 ms = clock.elapsed();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code);
        // The answer takes milliseconds; a start of the whole program would not.
        EXPECT_LT(ms, 2000);
        const std::string out = p.readAllStandardOutput().toStdString(), err = p.readAllStandardError().toStdString();
        // rfind with position 0 is a starts-with test; an empty prefix always matches.
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
        EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        if (*c.err) {
            // A refusal writes exactly one newline, so standard error holds one line.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

}  // namespace
