/*
 * Loads the media module, a shared object next to the executable, on a detached thread, so that a
 * caller can start it early and go on. A shared Loader moves once from Idle through Loading to
 * Loaded or Failed. library() waits for that end state, and on its first success tells
 * MediaAnswers which library files were loaded. read() wraps the module's probe and hands
 * successful non-exact reads to MediaAnswers to keep.
 */
#include "mediamodule.h"

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "mediaanswers.h"
#include "medialibrary.h"

namespace {

constexpr char kModuleFile[] = "lib/korvex-media.so";

enum class State {
    Idle,
    Loading,
    Loaded,
    Failed,
};

// done wakes every waiter when state leaves Loading.
struct Loader {
    std::mutex mutex;
    std::condition_variable done;
    State state = State::Idle;             // mutex
    const MediaLibrary *library = nullptr; // mutex
    QString failure;                       // mutex
    bool told = false; // MediaAnswers knows the libraries; the caller's thread only
};

Loader &loader() {
    static Loader instance;
    return instance;
}

void load(const QString &path) {
    // The module's own copies of korvex's code stay its own (RTLD_LOCAL);
    // libraries that do not ask to be bound at once are bound call by
    // call, as the program's own are (RTLD_LAZY), which saves a tenth of
    // the load.
    const QByteArray native = QFile::encodeName(path);
    void *handle = ::dlopen(native.constData(), RTLD_LAZY | RTLD_LOCAL);
    const MediaLibrary *library = nullptr;
    QString failure;
    if (!handle) {
        failure = QString::fromLocal8Bit(::dlerror());
        // The loader keeps its message, allocated for this thread, until it
        // is asked again.
        ::dlerror();
    } else {
        using Entry = const MediaLibrary *(*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, KORVEX_MEDIA_ENTRY));
        library = entry ? entry() : nullptr;
        // A table of another size comes from a different build and is refused as if the entry were
        // missing.
        if (library && library->size != sizeof(MediaLibrary))
            library = nullptr;
        if (!library)
            failure = QStringLiteral("%1: not korvex's media module").arg(path);
    }
    Loader &l = loader();
    const std::lock_guard<std::mutex> lock(l.mutex);
    l.library = library;
    l.failure = failure;
    // State, library and failure are set together under the lock before waiters are woken, so
    // waiters see the final values.
    l.state = library ? State::Loaded : State::Failed;
    l.done.notify_all();
}

} // namespace

QString MediaModule::path() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
           QLatin1String(kModuleFile);
}

void MediaModule::startLoading() {
    Loader &l = loader();
    {
        const std::lock_guard<std::mutex> lock(l.mutex);
        // Only the first call leaves Idle and starts a thread. Later calls do nothing, even after
        // a failure, so loading is tried once per run.
        if (l.state != State::Idle)
            return;
        l.state = State::Loading;
    }
    std::thread(load, path()).detach();
}

const MediaLibrary *MediaModule::library() {
    startLoading();
    Loader &l = loader();
    const MediaLibrary *library = nullptr;
    {
        std::unique_lock<std::mutex> lock(l.mutex);
        // Blocks until the loading thread finishes; once it has, later calls pass at once.
        l.done.wait(lock, [&l] { return l.state == State::Loaded || l.state == State::Failed; });
        library = l.library;
    }
    // Runs once, after the wait, so MediaAnswers checks its answers against the loaded libraries
    // before any module call is made.
    if (library && !l.told) {
        l.told = true;
        MediaAnswers::useLibraries(library->libraryFiles());
    }
    return library;
}

QString MediaModule::failure() {
    Loader &l = loader();
    const std::lock_guard<std::mutex> lock(l.mutex);
    return l.state == State::Failed
               ? QStringLiteral("korvex's media module cannot be loaded (%1)").arg(l.failure)
               : QString();
}

Probe::Media MediaModule::read(const QString &path, bool exactDuration) {
    // The file is stated and the clock read before waiting for the module, so rememberFacts()
    // measures the settle time from a moment no later than the reading.
    struct stat before = {};
    const bool stated = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    timespec start = {};
    clock_gettime(CLOCK_REALTIME, &start);
    const MediaLibrary *module = library();
    if (!module) {
        Probe::Media unread;
        unread.error = failure();
        return unread;
    }
    const Probe::Media media = module->read(path, exactDuration);
    // Only a non-exact reading of a file that was stated and opened is handed on to be kept.
    if (!exactDuration && stated && media.opened)
        MediaAnswers::rememberFacts(path, before, start, media);
    return media;
}
