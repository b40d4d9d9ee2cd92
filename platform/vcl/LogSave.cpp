#include "platform/vcl/LogSave.h"

#include <QSaveFile>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/vcl/FileSync.h"
#include "platform/vcl/LogFormat.h"

namespace {

// How long one slice of turning lines into bytes may keep the event loop: well inside a
// frame of the log, so what arrives meanwhile is shown on time.
constexpr std::chrono::milliseconds kSlice{4};
// How much the slices hand the writer at a time, and how much may wait for it: a disk
// slower than the slices holds them back rather than filling the memory with the file.
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kQueued = 8 * kChunk;

// Why a file could not be written, in the user's words: the reasons a user can do
// something about by name, anything else as the system says it.
QString Reason(int error, const QString& system) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QString::fromUtf8("Yazma izni yok");
        case EROFS:
            return QString::fromUtf8("Dosya sistemi salt okunur");
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return QString::fromUtf8("Diskte yer kalmadı");
        case ENOENT:
        case ENOTDIR:
            return QString::fromUtf8("Klasör bulunamadı");
        case EISDIR:
            return QString::fromUtf8("Bu bir klasör");
        case ENAMETOOLONG:
            return QString::fromUtf8("Dosya adı çok uzun");
        case EIO:
            return QString::fromUtf8("Giriş/çıkış hatası");
        default:
            if (!system.isEmpty()) return system;
            return error ? QString::fromLocal8Bit(std::strerror(error))
                         : QString::fromUtf8("Bilinmeyen hata");
    }
}

}  // namespace

// The thread that writes the file: it takes the chunks in order, and once told that all
// have come, puts the file on the disk and renames it over the target.
class LogSave::Writer {
  public:
    // `wake` is called (from the writer's thread) when the writer wants more after Put said
    // it had enough; `finished` once, with the error text or nothing.
    Writer(const QString& path, std::function<void()> wake,
           std::function<void(const QString&)> finished)
        : path_(path), wake_(std::move(wake)), finished_(std::move(finished)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            cancel_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

    // False when no more should come until wake: enough waits already, or writing failed.
    bool Put(std::string chunk) {
        std::lock_guard lock(mutex_);
        if (failed_) return false;
        queued_ += chunk.size();
        queue_.push_back(std::move(chunk));
        changed_.notify_one();
        if (queued_ < kQueued) return true;
        wantsWake_ = true;
        return false;
    }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            finish_ = true;
        }
        changed_.notify_one();
    }
    bool Failed() {
        std::lock_guard lock(mutex_);
        return failed_;
    }

  private:
    void Run() {
        QSaveFile file(path_);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Fail(Reason(errno, file.errorString()));
        for (;;) {
            std::string chunk;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return cancel_ || finish_ || !queue_.empty(); });
                if (cancel_) return;  // the temporary file goes with `file`
                if (queue_.empty()) break;
                chunk = std::move(queue_.front());
                queue_.pop_front();
                queued_ -= chunk.size();
                if (wantsWake_ && queued_ < kQueued / 2) {
                    wantsWake_ = false;
                    wake_();
                }
            }
            errno = 0;
            const qint64 size = static_cast<qint64>(chunk.size());
            if (size > 0 && file.write(chunk.data(), size) != size)
                return Fail(Reason(errno, file.errorString()));
        }
        // A disk that is full or gone may only say so when the data goes out to it; the
        // rename waits for that, so a failure leaves the old file in place.
        if (const int error = SyncFile(file.handle())) return Fail(Reason(error, QString()));
        errno = 0;
        if (!file.commit()) return Fail(Reason(errno, file.errorString()));
        finished_(QString());
    }

    void Fail(const QString& why) {
        {
            std::lock_guard lock(mutex_);
            failed_ = true;
            queue_.clear();
            queued_ = 0;
        }
        finished_(why);
    }

    const QString path_;
    const std::function<void()> wake_;
    const std::function<void(const QString&)> finished_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t queued_ = 0;
    bool finish_ = false;
    bool cancel_ = false;
    bool failed_ = false;
    bool wantsWake_ = false;
    std::thread thread_;
};

LogSave::LogSave(TLogModel& model, Format format, const QString& path, Done done, QObject* parent)
    : QObject(parent),
      model_(model),
      format_(format),
      path_(path),
      done_(std::move(done)),
      next_(model.Serial(0)),
      end_(model.Serial(model.Count())) {
    model_.AddReader(this);
    writer_ = std::make_unique<Writer>(
        path_,
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { Schedule(); }, Qt::QueuedConnection);
        },
        [this](const QString& error) {
            QMetaObject::invokeMethod(
                this, [this, error] { Finished(error); }, Qt::QueuedConnection);
        });
    // A log of a few lines is turned into bytes here and now.
    Slice();
}

LogSave::~LogSave() {
    model_.RemoveReader(this);
    writer_.reset();
}

void LogSave::Keep(const std::string& text, std::int64_t time) {
    kept_.emplace_back(text, time);
}

void LogSave::Schedule() {
    if (scheduled_ || ended_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &LogSave::Slice, Qt::QueuedConnection);
}

void LogSave::Append(std::string_view line, std::int64_t time) {
    if (format_ == Format::Raw) {
        chunk_ += model_.DataOf(line);
        return;
    }
    logformat::AppendIsoTime(chunk_, time);
    chunk_ += '\t';
    logformat::AppendDisplayUtf8(chunk_, line);
    chunk_ += '\n';
}

void LogSave::Slice() {
    scheduled_ = false;
    if (ended_ || handedOver_) return;
    const auto deadline = std::chrono::steady_clock::now() + kSlice;
    for (unsigned n = 1; next_ < end_; ++n) {
        if (!kept_.empty()) {
            Append(kept_.front().first, kept_.front().second);
            kept_.pop_front();
        } else {
            const int row = model_.RowOf(next_);
            Append(model_.Line(row), model_.Time(row));
        }
        ++next_;
        if (chunk_.size() >= kChunk) {
            const bool more = writer_->Put(std::exchange(chunk_, std::string()));
            if (!more) return;  // the writer wakes the next slice, or says it failed
        }
        if (n % 64 == 0 && std::chrono::steady_clock::now() >= deadline) {
            Schedule();
            return;
        }
    }
    // Every line is in: the model need not keep any for the save now.
    model_.RemoveReader(this);
    writer_->Put(std::exchange(chunk_, std::string()));
    writer_->Finish();
    handedOver_ = true;
}

void LogSave::Finished(const QString& error) {
    if (ended_) return;
    ended_ = true;
    model_.RemoveReader(this);
    kept_.clear();
    chunk_.clear();
    if (done_) done_(*this, error);
}
