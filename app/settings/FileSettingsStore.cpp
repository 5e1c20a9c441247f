#include "FileSettingsStore.h"

#include "AtomicFile.h"

#include "StoreFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ticksieve {

namespace fs = std::filesystem;

namespace {

constexpr StoreCode NotFound = ENOENT;

[[noreturn]] void ThrowSystemError(int number, const std::string& what)
{
    throw SettingsError(number, what + ": " + std::strerror(number));
}

// The whole file, or a failure number (ENOENT when there is none).
int ReadWholeFile(const fs::path& file, std::string& content)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    content.clear();
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int number = errno;
            ::close(fd);
            return number;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return 0;
}

void WriteAll(int fd, const std::string& content, const fs::path& file)
{
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno, "Could not write " + file.string());
        }
        done += static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0)
        ThrowSystemError(errno, "Could not write " + file.string());
}

// Holds the store's lock file exclusively; other programs wait in Lock().
class StoreLock
{
public:
    ~StoreLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // closing releases the lock
    }
    int Lock(const fs::path& lockFile)
    {
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return errno;
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR)
                return errno;
        return 0;
    }

private:
    int fd_ = -1;
};

std::string TimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Keeps the bytes of a file that could not be read in full under a name of its own.
void KeepDamagedCopy(const fs::path& file, const std::string& content)
{
    std::string base = file.string() + ".damaged-" + TimeStamp();
    for (int attempt = 0;; ++attempt) {
        std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 100)
                continue;
            ThrowSystemError(errno, "Could not keep a copy of the damaged settings file " + file.string());
        }
        try {
            WriteAll(fd, content, name);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        return;
    }
}

// Writes `content` to a new file beside `file` and puts it in its place in one step.
void ReplaceFile(const fs::path& file, const std::string& content, mode_t mode)
{
    std::string pattern = file.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        ThrowSystemError(errno, "Could not write " + file.string());
    try {
        if (::fchmod(fd, mode) != 0)
            ThrowSystemError(errno, "Could not write " + file.string());
        WriteAll(fd, content, file);
    } catch (...) {
        ::close(fd);
        ::unlink(pattern.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(pattern.c_str(), file.c_str()) != 0) {
        int number = errno;
        ::unlink(pattern.c_str());
        ThrowSystemError(number, "Could not replace " + file.string());
    }
    // Temporary files of earlier writes that never finished.
    const std::string prefix = file.filename().string() + ".tmp-";
    RemoveStaleFiles(file.parent_path(), [&prefix](const std::string& name) {
        return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
    });
}

// Applies `change` to the latest content of `file` under the store's lock.
// A failure code means nothing was changed: the folder or the lock cannot be made, or
// the file exists but cannot be read. Write failures are thrown.
template <typename Change> StoreCode UpdateFile(const fs::path& file, Change change)
{
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error)
        return error.value();
    StoreLock lock;
    if (int number = lock.Lock(file.string() + ".lock"))
        return number;
    std::string content;
    mode_t mode = 0644;
    if (int number = ReadWholeFile(file, content)) {
        if (number != ENOENT)
            return number; // never replace what cannot be read
        content.clear();
    } else {
        struct stat info
        {};
        if (::stat(file.c_str(), &info) == 0)
            mode = info.st_mode & 07777;
    }
    ParsedStoreFile parsed = ParseStoreFile(content);
    if (!change(parsed.Document))
        return StoreOk;
    if (!parsed.DamagedLines.empty())
        KeepDamagedCopy(file, content);
    ReplaceFile(file, WriteStoreFile(parsed.Document), mode);
    return StoreOk;
}

class FileKey : public SettingsKey
{
public:
    FileKey(fs::path file, std::string path, StoreSection snapshot)
        : file_(std::move(file)), path_(std::move(path)), snapshot_(std::move(snapshot))
    {}

    StoreCode QueryValue(const std::string& name, ValueInfo& info) override
    {
        const StoredEntry* entry = snapshot_.Find(name);
        if (!entry)
            return NotFound;
        info.Kind = entry->Kind;
        info.Size = entry->Kind == ValueKind::DWord ? sizeof(std::int32_t) : entry->Bytes.size();
        return StoreOk;
    }

    StoreCode ReadText(const std::string& name, std::size_t size, std::string& text) override
    {
        const StoredEntry* entry = snapshot_.Find(name);
        if (!entry)
            return NotFound;
        if (entry->Kind != ValueKind::Text)
            return EINVAL;
        if (entry->Bytes.size() > size)
            return ERANGE;
        text = entry->Bytes;
        return StoreOk;
    }

    StoreCode ReadDWord(const std::string& name, std::int32_t& value) override
    {
        const StoredEntry* entry = snapshot_.Find(name);
        if (!entry)
            return NotFound;
        if (entry->Kind != ValueKind::DWord)
            return EINVAL;
        value = entry->Number;
        return StoreOk;
    }

    StoreCode SetText(const std::string& name, const std::string& bytes) override
    {
        return Set(StoredEntry{name, ValueKind::Text, bytes, 0});
    }

    StoreCode SetDWord(const std::string& name, std::int32_t value) override
    {
        return Set(StoredEntry{name, ValueKind::DWord, {}, value});
    }

private:
    StoreCode Set(StoredEntry entry)
    {
        StoreCode code = UpdateFile(file_, [&](StoreDocument& document) {
            document.Section(path_).Set(entry);
            return true;
        });
        if (code == StoreOk)
            snapshot_.Set(std::move(entry));
        return code;
    }

    fs::path file_;
    std::string path_;
    StoreSection snapshot_;
};

StoreSection CurrentSection(const fs::path& file, const std::string& path, bool& keyExists)
{
    std::string content;
    keyExists = false;
    if (ReadWholeFile(file, content) != 0)
        return {};
    ParsedStoreFile parsed = ParseStoreFile(content);
    keyExists = parsed.Document.HasKey(path);
    if (const StoreSection* section = parsed.Document.Find(path))
        return *section;
    return {};
}

fs::path AbsoluteOr(const char* value, const fs::path& fallback)
{
    if (value && *value && fs::path(value).is_absolute())
        return value;
    return fallback;
}

} // namespace

StoreFiles XdgStoreFiles(const std::function<const char*(const char*)>& environment)
{
    const fs::path storeName = fs::path("ticksieve") / "registry.ini";

    fs::path home = AbsoluteOr(environment("HOME"), {});
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
            home = user->pw_dir;
    }
    fs::path userFolder = AbsoluteOr(environment("XDG_CONFIG_HOME"), home / ".config");

    fs::path machineFolder = "/etc/xdg";
    if (const char* dirs = environment("XDG_CONFIG_DIRS")) {
        std::string list = dirs;
        for (std::size_t start = 0; start <= list.size();) {
            std::size_t colon = list.find(':', start);
            std::string entry = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!entry.empty() && fs::path(entry).is_absolute()) {
                machineFolder = entry;
                break;
            }
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    return {userFolder / storeName, machineFolder / storeName};
}

StoreFiles XdgStoreFiles()
{
    return XdgStoreFiles([](const char* name) -> const char* { return std::getenv(name); });
}

FileSettingsStore::FileSettingsStore(StoreFiles files) : files_(std::move(files)) {}

const fs::path& FileSettingsStore::FileOf(RootKey root) const
{
    return root == RootKey::LocalMachine ? files_.LocalMachine : files_.CurrentUser;
}

StoreCode FileSettingsStore::OpenKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key)
{
    bool exists = false;
    StoreSection section = CurrentSection(FileOf(root), path, exists);
    if (!exists)
        return NotFound;
    key = std::make_unique<FileKey>(FileOf(root), NormalKeyPath(path), std::move(section));
    return StoreOk;
}

StoreCode FileSettingsStore::CreateKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key)
{
    const fs::path& file = FileOf(root);
    std::string normal = NormalKeyPath(path);
    StoreSection section;
    StoreCode code = UpdateFile(file, [&](StoreDocument& document) {
        if (document.HasKey(normal)) {
            if (const StoreSection* existing = document.Find(normal))
                section = *existing;
            return false;
        }
        document.Section(normal);
        return true;
    });
    if (code != StoreOk)
        return code;
    key = std::make_unique<FileKey>(file, normal, std::move(section));
    return StoreOk;
}

} // namespace ticksieve
