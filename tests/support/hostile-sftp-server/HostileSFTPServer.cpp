// An SFTP version 3 server on standard input and output for tests, run by a
// test sshd as its "sftp" subsystem (see HostileSFTPPeer). What it does
// depends on the folder or file asked for:
//
//   /endless       every READDIR answers 1,000 new names; never an end
//   /long-names    every READDIR answers 8 new names of 4,096 bytes each
//   /million       1,000,000 names, "file-0000000" to "file-0999999", 1,000
//                  a reply, then the end
//   /stalled       opens, but READDIR is never answered
//   /stalled-file  a 1 MiB file that opens, but READ is never answered
//   /ending-file   a 1 MiB file that opens; a READ of it ends the server
//   /oversized-file  a 1 MiB file whose every READ is answered with one
//                  byte more than it asked for
//   /long-name/N   "a-before", a name of N bytes and "z-after", in that
//                  order; /long-name lists a few sizes
//   /long-path/N   a folder whose REALPATH is a path of N bytes
//                  ("/long-path/d/d/..."), holding one file "inside";
//                  /long-path lists a few sizes
//   /evil          names no file can have, in two replies: "nul\0byte"
//                  (the first name of a reply), "../../../../srv/drop/ESCAPED"
//                  and "sub/dir/file"; then "plain" and "tail\0cut"
//
// REMOVE is never answered, whatever it names.
//
// Given "silent" as its second argument, it answers INIT and then nothing
// at all.
//
// The root lists these; REALPATH of "." is "/". Everything else is refused
// as unsupported. Requests are read on while one goes unanswered, so a
// client that gives up is not blocked by a full pipe. Each request left
// unanswered adds a line to the file named by the first argument, so that
// a test knows when the server holds one.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

enum PacketType : uint8_t {
    Init = 1,
    Version = 2,
    Open = 3,
    Close = 4,
    Read = 5,
    Lstat = 7,
    Fstat = 8,
    Opendir = 11,
    Readdir = 12,
    Remove = 13,
    Realpath = 16,
    Stat = 17,
    Status = 101,
    Handle = 102,
    Data = 103,
    Name = 104,
    Attrs = 105,
};

enum StatusCode : uint32_t {
    Ok = 0,
    EndOfFile = 1,
    NoSuchFile = 2,
    Unsupported = 8,
};

constexpr uint32_t sizeFlag = 0x1;
constexpr uint32_t permissionsFlag = 0x4;
constexpr uint32_t timesFlag = 0x8;
constexpr uint32_t folderMode = 040755;
constexpr uint32_t fileMode = 0100644;
constexpr uint32_t someTime = 1700000000;
constexpr uint64_t stalledFileSize = 1 << 20;

class HostileSFTPServer
{
public:
    HostileSFTPServer(std::string heldLog, bool silent)
        : m_heldLog(std::move(heldLog))
        , m_silent(silent)
    {
    }

    // Serves until the client closes its end.
    void run()
    {
        std::string packet;
        while (readPacket(packet))
            answer(packet);
    }

private:
    struct Folder
    {
        std::string path;
        uint64_t sent = 0;
    };

    // Reading requests.

    static bool readExactly(char *into, size_t count)
    {
        while (count > 0) {
            const ssize_t got = ::read(STDIN_FILENO, into, count);
            if (got <= 0)
                return false;
            into += got;
            count -= size_t(got);
        }
        return true;
    }

    static bool readPacket(std::string &packet)
    {
        unsigned char length[4];
        if (!readExactly(reinterpret_cast<char *>(length), 4))
            return false;
        packet.resize(size_t(length[0]) << 24 | size_t(length[1]) << 16 | size_t(length[2]) << 8 | length[3]);
        return readExactly(packet.data(), packet.size());
    }

    struct Reader
    {
        const std::string &bytes;
        size_t at = 0;

        uint32_t u32()
        {
            uint32_t value = 0;
            for (int i = 0; i < 4 && at < bytes.size(); ++i)
                value = value << 8 | uint8_t(bytes[at++]);
            return value;
        }
        std::string text()
        {
            const uint32_t length = u32();
            const std::string value = bytes.substr(std::min(at, bytes.size()), length);
            at += length;
            return value;
        }
    };

    // Writing replies.

    struct Writer
    {
        std::string bytes;

        Writer &u8(uint8_t value)
        {
            bytes.push_back(char(value));
            return *this;
        }
        Writer &u32(uint32_t value)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(char(value >> shift));
            return *this;
        }
        Writer &u64(uint64_t value)
        {
            return u32(uint32_t(value >> 32)).u32(uint32_t(value));
        }
        Writer &text(const std::string &value)
        {
            u32(uint32_t(value.size()));
            bytes += value;
            return *this;
        }
        Writer &attributes(uint32_t mode, uint64_t size)
        {
            return u32(sizeFlag | permissionsFlag | timesFlag).u64(size).u32(mode).u32(someTime).u32(someTime);
        }
    };

    static void send(const Writer &reply)
    {
        Writer framed;
        framed.u32(uint32_t(reply.bytes.size()));
        framed.bytes += reply.bytes;
        const char *at = framed.bytes.data();
        size_t left = framed.bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(STDOUT_FILENO, at, left);
            if (written <= 0)
                _exit(0);
            at += written;
            left -= size_t(written);
        }
    }

    static void sendStatus(uint32_t id, StatusCode code)
    {
        const char *text = code == Ok ? "Success" : code == EndOfFile ? "End of file" : "Refused";
        send(Writer().u8(Status).u32(id).u32(code).text(text).text(""));
    }

    // The folders and files.

    static bool startsWith(const std::string &text, const std::string &prefix)
    {
        return text.compare(0, prefix.size(), prefix) == 0;
    }

    static bool isFolder(const std::string &path)
    {
        return path == "/" || path == "/endless" || path == "/long-names" || path == "/million" || path == "/stalled"
            || path == "/evil"
            || path == "/long-name" || startsWith(path, "/long-name/") || path == "/long-path"
            || startsWith(path, "/long-path/");
    }

    // The N of "<prefix>N", or nothing when what follows the prefix is not
    // a number.
    static std::optional<uint64_t> sizeAfter(const std::string &path, const std::string &prefix)
    {
        if (!startsWith(path, prefix) || path.size() == prefix.size() || path.size() > prefix.size() + 12)
            return std::nullopt;
        uint64_t size = 0;
        for (const char digit : path.substr(prefix.size())) {
            if (digit < '0' || digit > '9')
                return std::nullopt;
            size = size * 10 + uint64_t(digit - '0');
        }
        return size;
    }

    // "/long-path/d/d/...", N bytes long (at least its first two parts).
    static std::string longPath(uint64_t size)
    {
        std::string path = "/long-path";
        while (path.size() + 2 <= size)
            path += "/d";
        return path + std::string(size - std::min<uint64_t>(size, path.size()), 'd');
    }

    static bool isStalledFile(const std::string &path) { return path == "/stalled-file"; }
    static bool isFile(const std::string &path)
    {
        return isStalledFile(path) || path == "/ending-file" || path == "/oversized-file";
    }

    static std::string canonical(const std::string &path)
    {
        if (path.empty() || path == ".")
            return "/";
        std::string result = path;
        while (result.size() > 1 && result.back() == '/')
            result.pop_back();
        if (const auto size = sizeAfter(result, "/long-path/"))
            return longPath(*size);
        return result;
    }

    void noteHeld(const std::string &what) const
    {
        if (m_heldLog.empty())
            return;
        const int fd = ::open(m_heldLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const std::string line = what + "\n";
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
    }

    std::string newHandle(std::string path)
    {
        const std::string handle = "h" + std::to_string(m_nextHandle++);
        m_folders[handle] = Folder{std::move(path)};
        return handle;
    }

    // A line as `ls -l` writes it: libssh reads owner and group from it
    // when the server is OpenSSH's.
    static std::string longName(const std::string &name, uint32_t mode)
    {
        const std::string kind = mode == folderMode ? "drwxr-xr-x" : "-rw-r--r--";
        return kind + "    1 root     root     " + std::to_string(name.size()) + " Nov 14 22:13 " + name;
    }

    static Writer namesReply(uint32_t id, const std::vector<std::pair<std::string, uint32_t>> &names)
    {
        Writer reply;
        reply.u8(Name).u32(id).u32(uint32_t(names.size()));
        for (const auto &[name, mode] : names)
            reply.text(name).text(longName(name, mode)).attributes(mode, name.size());
        return reply;
    }

    static std::string numbered(const char *prefix, uint64_t number, int digits)
    {
        std::string text = std::to_string(number);
        if (int(text.size()) < digits)
            text.insert(0, size_t(digits) - text.size(), '0');
        return prefix + text;
    }

    // Nothing when the folder has ended.
    static std::vector<std::pair<std::string, uint32_t>> nextNames(Folder &folder)
    {
        std::vector<std::pair<std::string, uint32_t>> names;
        if (folder.path == "/") {
            if (folder.sent++ == 0)
                names = {{".", folderMode},         {"..", folderMode},        {"endless", folderMode},
                         {"long-names", folderMode}, {"long-name", folderMode}, {"long-path", folderMode},
                         {"million", folderMode},    {"stalled", folderMode},   {"stalled-file", fileMode},
                         {"ending-file", fileMode}, {"oversized-file", fileMode}};
        } else if (folder.path == "/long-name") {
            if (folder.sent++ == 0)
                names = {{"4096", folderMode}, {"4097", folderMode}, {"2000000", folderMode},
                         {"10000000", folderMode}, {"50000000", folderMode}};
        } else if (folder.path == "/long-path") {
            if (folder.sent++ == 0)
                names = {{"16384", folderMode}, {"16385", folderMode}, {"2000000", folderMode}};
        } else if (const auto size = sizeAfter(folder.path, "/long-name/")) {
            if (folder.sent++ == 0)
                names = {{"a-before", fileMode}, {std::string(*size, 'n'), fileMode}, {"z-after", fileMode}};
        } else if (startsWith(folder.path, "/long-path/")) {
            if (folder.sent++ == 0)
                names = {{"inside", fileMode}};
        } else if (folder.path == "/evil") {
            if (folder.sent == 0)
                names = {{std::string("nul\0byte", 8), fileMode},
                         {"../../../../srv/drop/ESCAPED", fileMode},
                         {"sub/dir/file", fileMode}};
            else if (folder.sent == 1)
                names = {{"plain", fileMode}, {std::string("tail\0cut", 8), fileMode}};
            ++folder.sent;
        } else if (folder.path == "/endless") {
            for (int i = 0; i < 1000; ++i)
                names.emplace_back(numbered("entry-", folder.sent++, 7), fileMode);
        } else if (folder.path == "/long-names") {
            for (int i = 0; i < 8; ++i)
                names.emplace_back(numbered(std::string(4086, 'n').c_str(), folder.sent++, 10), fileMode);
        } else if (folder.path == "/million") {
            for (int i = 0; i < 1000 && folder.sent < 1000000; ++i)
                names.emplace_back(numbered("file-", folder.sent++, 7), fileMode);
        }
        return names;
    }

    void answer(const std::string &packet)
    {
        Reader in{packet};
        const uint8_t type = uint8_t(packet.empty() ? 0 : packet[in.at++]);
        if (type == Init) {
            send(Writer().u8(Version).u32(3));
            return;
        }
        if (m_silent) {
            noteHeld("silent");
            return;
        }
        const uint32_t id = in.u32();
        switch (type) {
        case Realpath:
            send(namesReply(id, {{canonical(in.text()), folderMode}}));
            return;
        case Stat:
        case Lstat: {
            const std::string path = canonical(in.text());
            if (isFolder(path))
                send(Writer().u8(Attrs).u32(id).attributes(folderMode, 0));
            else if (isFile(path))
                send(Writer().u8(Attrs).u32(id).attributes(fileMode, stalledFileSize));
            else
                sendStatus(id, NoSuchFile);
            return;
        }
        case Opendir:
        case Open: {
            const std::string path = canonical(in.text());
            if (type == Opendir ? isFolder(path) : isFile(path))
                send(Writer().u8(Handle).u32(id).text(newHandle(path)));
            else
                sendStatus(id, NoSuchFile);
            return;
        }
        case Fstat:
            send(Writer().u8(Attrs).u32(id).attributes(fileMode, stalledFileSize));
            return;
        case Readdir: {
            const auto folder = m_folders.find(in.text());
            if (folder == m_folders.end()) {
                sendStatus(id, NoSuchFile);
                return;
            }
            if (folder->second.path == "/stalled") {
                noteHeld("readdir");
                return;
            }
            const auto names = nextNames(folder->second);
            if (names.empty())
                sendStatus(id, EndOfFile);
            else
                send(namesReply(id, names));
            return;
        }
        case Read: {
            const auto file = m_folders.find(in.text());
            if (file != m_folders.end() && file->second.path == "/ending-file")
                _exit(0);
            if (file != m_folders.end() && file->second.path == "/oversized-file") {
                in.at += 8; // the offset
                send(Writer().u8(Data).u32(id).text(std::string(in.u32() + 1, 'x')));
                return;
            }
            noteHeld("read");
            return;
        }
        case Remove:
            noteHeld("remove");
            return;
        case Close:
            m_folders.erase(in.text());
            sendStatus(id, Ok);
            return;
        default:
            sendStatus(id, Unsupported);
            return;
        }
    }

    const std::string m_heldLog;
    const bool m_silent;
    std::map<std::string, Folder> m_folders;
    uint64_t m_nextHandle = 1;
};

} // namespace

int main(int argc, char **argv)
{
    HostileSFTPServer(argc > 1 ? argv[1] : "", argc > 2 && std::string(argv[2]) == "silent").run();
    return 0;
}
