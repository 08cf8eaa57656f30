#include "homewait.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/startup.h"
#include "mainwindow/version.h"
#include "platform/endsignals.h"
#include "platform/homecheck.h"
#include "platform/platform.h"

namespace {

// How often the look at the home is asked whether it has answered.
constexpr int kLookPaceMs = 200;
// All four variables are redirected together and restored together.
const char *const kHomeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"};

// The environment's home folders, pointed at a folder of the wait's own and
// put back as they were.
class StandInHome {
public:
    // Whether each variable was set is saved apart from its value, so one that was unset is unset
    // again rather than set to an empty value.
    StandInHome() {
        for (const char *name : kHomeVariables)
            m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        QByteArray pattern =
            QFile::encodeName(Platform::localScratchDir()) + "/quillora-wait-XXXXXX";
        // mkdtemp replaces the X's in place. On failure m_folder stays empty and every variable
        // points at "/".
        if (::mkdtemp(pattern.data()))
            m_folder = QFile::decodeName(pattern);
        const QByteArray folder = m_folder.isEmpty() ? QByteArray("/") : pattern;
        for (const char *name : kHomeVariables)
            qputenv(name, folder);
    }
    ~StandInHome() { putBack(); }
    StandInHome(const StandInHome &) = delete;
    StandInHome &operator=(const StandInHome &) = delete;

    // Clearing m_folder makes a second call remove nothing, so the destructor after an explicit
    // putBack only rewrites the saved values.
    void putBack() {
        for (const Saved &variable : m_saved) {
            if (variable.set)
                qputenv(variable.name, variable.value);
            else
                qunsetenv(variable.name);
        }
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
        m_folder.clear();
    }

private:
    struct Saved {
        const char *name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
    QString m_folder;
};

} // namespace

int HomeWait::run(int &argc, char **argv, HomeCheck &check) {
    // As started: Qt takes its own arguments out of argv.
    std::vector<std::string> arguments(argv, argv + argc);
    const QString home = qEnvironmentVariable("HOME");
    StandInHome standIn;
    bool answered = false;
    int code = 0;
    {
        QApplication app(argc, argv);
        useLightPalette();
        EndSignals ending;
        QWidget window;
        window.setWindowTitle(QLatin1String(kProductName));
        auto *layout = new QVBoxLayout(&window);
        auto *text =
            new QLabel(QApplication::translate(
                           "HomeWait", "The home folder %1 does not answer.\n%2 starts as soon as "
                                       "it answers.")
                           .arg(QDir::toNativeSeparators(home), QLatin1String(kProductName)),
                       &window);
        layout->addWidget(text);
        auto *quit = new QPushButton(QApplication::translate("HomeWait", "Quit"), &window);
        layout->addWidget(quit, 0, Qt::AlignRight);
        QObject::connect(quit, &QPushButton::clicked, &app, &QApplication::quit);
        QObject::connect(&ending, &EndSignals::endRequested, &app, &QApplication::quit);
        QTimer look;
        // answeredWithin(0) only asks whether the check has answered, without waiting, once every
        // kLookPaceMs.
        QObject::connect(&look, &QTimer::timeout, &app, [&] {
            if (check.answeredWithin(0)) {
                answered = true;
                app.quit();
            }
        });
        look.start(kLookPaceMs);
        window.show();
        // An end signal that came before this point returns 0 without entering the event loop.
        code = ending.isRequested() ? 0 : app.exec();
    }
    // The application and window are destroyed at the end of the block above, before any new
    // start.
    if (!answered)
        return code;
    // Restored before execv, so the new start sees the real home and the scratch folder is already
    // gone.
    standIn.putBack();
    // The pointers point into the saved strings, which outlive the call; execv needs the list
    // ended by nullptr.
    std::vector<char *> again;
    for (std::string &argument : arguments)
        again.push_back(argument.data());
    again.push_back(nullptr);
    ::execv("/proc/self/exe", again.data());
    // execv returns only when it fails.
    std::fprintf(stderr, "%s cannot start again: %s\n", kProductName, std::strerror(errno));
    return EXIT_FAILURE;
}
