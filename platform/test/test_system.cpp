/*
 * Implements the in-memory test machine. Files and folders are nodes in one map keyed by
 * TestPathKey. Each stream shares its node through a shared_ptr, so bytes it writes show at once
 * in FileBytes. The node's open count and exclusive flag decide whether later opens, creations and
 * deletions succeed. Registry keys sit in one map per root, keyed through RegKeyOf, and their
 * values are keyed by lower-cased name. The TSystem overrides apply Windows-like refusals and
 * record each action in the public vectors and Journal. The Put, Hold, Deny and Limit helpers let
 * a test shape the machine without those checks.
 */
#include "platform/test/test_system.h"

#include <algorithm>
#include <cstring>

#include "platform/file_stream.h"

// A node is shared between the map and every stream open on it, so a deleted or replaced entry
// stays alive while a stream still points to it.
struct TTestSystem::TNode {
    std::string Name; // the path as first created
    bool Folder = false;
    std::string Data;
    bool Held = false;         // held open by another process
    int64_t SizeLimit = -1;    // writes beyond it fail; -1: no limit
    int Opens = 0;             // our own open streams
    // Set by a stream opened with exclusive sharing or by creation; while set, OpenFile refuses
    // every other open of the node.
    bool ExclusiveOpen = false;
};

namespace {
// ASCII-only lower-casing: bytes outside A to Z, including those of 0x80 and above, are left as
// they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Example: "c:\a\b" gives "c:\a"; "c:" has no `\` and gives "", which no folder check accepts.
std::string ParentKey(const std::string& key) {
    const size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// "c:" or "\\server\share": the roots that exist without being created.
bool IsRootKey(const std::string& key) {
    // A network root needs a non-empty server name and a non-empty share with nothing after it:
    // "\\srv\share" qualifies, "\\srv\share\x" and "\\\share" do not.
    if (key.size() == 2 && key[1] == ':') return true;
    if (key.size() > 2 && key[0] == '\\' && key[1] == '\\') {
        const size_t server = key.find('\\', 2);
        return server != std::string::npos && server > 2 && server + 1 < key.size() &&
               key.find('\\', server + 1) == std::string::npos;
    }
    return false;
}

// A stream on a node's bytes. Read-only streams refuse writes; writes past
// the node's size limit move nothing, as on a full disk.
class TTestFileStream : public TStream {
public:
    // Opens are counted on the node, so DeleteFile, creation over the file and exclusive opens can
    // see that the run still holds it.
    TTestFileStream(std::shared_ptr<TTestSystem::TNode> node, bool writable, bool exclusive)
        : node_(std::move(node)), writable_(writable), exclusive_(exclusive) {
        ++node_->Opens;
        if (exclusive_) node_->ExclusiveOpen = true;
    }
    ~TTestFileStream() override {
        --node_->Opens;
        if (exclusive_) node_->ExclusiveOpen = false;
    }
    int32_t Read(void* buffer, int32_t count) override {
        const int64_t size = static_cast<int64_t>(node_->Data.size());
        if (count <= 0 || pos_ >= size) return 0;
        const int64_t n = std::min<int64_t>(count, size - pos_);
        std::memcpy(buffer, node_->Data.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void* buffer, int32_t count) override {
        if (!writable_ || count <= 0 || pos_ < 0) return 0;
        int64_t n = count;
        // Example: with limit 10, a 5-byte write at position 8 moves 2 bytes; at position 12, min
        // gives -2, max lifts it to 0, and nothing moves.
        if (node_->SizeLimit >= 0) n = std::max<int64_t>(0, std::min(n, node_->SizeLimit - pos_));
        if (n == 0) return 0;
        // Writing past the end grows the shared buffer; resize fills any gap left by an earlier
        // Seek with zero bytes.
        if (pos_ + n > static_cast<int64_t>(node_->Data.size()))
            node_->Data.resize(static_cast<size_t>(pos_ + n));
        std::memcpy(node_->Data.data() + pos_, buffer, static_cast<size_t>(n));
        pos_ += n;
        return static_cast<int32_t>(n);
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        switch (origin) {
        case TSeekOrigin::soBeginning: pos_ = offset; break;
        case TSeekOrigin::soCurrent: pos_ += offset; break;
        case TSeekOrigin::soEnd: pos_ = static_cast<int64_t>(node_->Data.size()) + offset; break;
        }
        return pos_;
    }
    // Refused on read-only streams by throwing, unlike Write, which only returns 0. A negative
    // size empties the file.
    void SetSize(int64_t newSize) override {
        if (!writable_) throw EWriteError(msg::StreamWrite);
        node_->Data.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
    }

private:
    std::shared_ptr<TTestSystem::TNode> node_;
    bool writable_, exclusive_;
    int64_t pos_ = 0;
};
} // namespace

// Example: "\\Srv\\\Share\" keeps its leading pair, drops the repeated `\` and the trailing one,
// and gives "\\srv\share".
std::string TestPathKey(const std::string& path) {
    std::string key;
    size_t i = 0;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        key = "\\\\";
        i = 2;
    }
    for (; i < path.size(); ++i) {
        // A `\` is dropped when it would repeat one already kept, or when it would start the key.
        // The trailing trim below stops at two characters, so "c:\" becomes "c:".
        if (path[i] == '\\' && (key.empty() || key.back() == '\\')) continue;
        key += path[i];
    }
    while (key.size() > 2 && key.back() == '\\') key.pop_back();
    return Lower(key);
}

std::shared_ptr<TTestSystem::TNode> TTestSystem::Find(const std::string& path) const {
    const auto it = nodes_.find(TestPathKey(path));
    return it == nodes_.end() ? nullptr : it->second;
}

// Drive and share roots count as existing folders without any node. A file node at the key does
// not count.
bool TTestSystem::FolderExistsKey(const std::string& key) const {
    if (IsRootKey(key)) return true;
    const auto it = nodes_.find(key);
    return it != nodes_.end() && it->second->Folder;
}

// Creates the missing parents first, by recursion on the path with its last part removed; the
// recursion ends at an empty path or at a root or folder that exists. Each new node keeps the
// spelling it was given.
void TTestSystem::PutFolder(const std::string& path) {
    const std::string key = TestPathKey(path);
    if (key.empty() || FolderExistsKey(key)) return;
    std::string parent = path;
    while (!parent.empty() && parent.back() == '\\') parent.pop_back();
    const size_t slash = parent.find_last_of('\\');
    PutFolder(slash == std::string::npos ? std::string() : parent.substr(0, slash));
    auto node = std::make_shared<TNode>();
    node->Name = path;
    node->Folder = true;
    nodes_[key] = node;
}

// Creates the parent folders, then replaces the bytes. An existing node keeps its first Name, and
// a folder at the path becomes a file.
void TTestSystem::PutFile(const std::string& path, const std::string& bytes) {
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos) PutFolder(path.substr(0, slash));
    auto& node = nodes_[TestPathKey(path)];
    if (!node) {
        node = std::make_shared<TNode>();
        node->Name = path;
    }
    node->Folder = false;
    node->Data = bytes;
}

bool TTestSystem::IsFile(const std::string& path) const {
    const auto n = Find(path);
    return n && !n->Folder;
}

bool TTestSystem::IsFolder(const std::string& path) const {
    return FolderExistsKey(TestPathKey(path));
}

std::optional<std::string> TTestSystem::FileBytes(const std::string& path) const {
    const auto n = Find(path);
    if (!n || n->Folder) return std::nullopt;
    return n->Data;
}

std::optional<std::string> TTestSystem::StoredName(const std::string& path) const {
    const auto n = Find(path);
    if (!n) return std::nullopt;
    return n->Name;
}

// Does nothing when no node exists at the path.
void TTestSystem::HoldOpen(const std::string& path, bool held) {
    if (const auto n = Find(path)) n->Held = held;
}

void TTestSystem::DenyCreate(const std::string& path) { denyCreate_.insert(TestPathKey(path)); }

// The limit is kept by key, so a file that OpenFile creates later also gets it; an existing node
// is limited at once.
void TTestSystem::LimitSize(const std::string& path, int64_t limit) {
    sizeLimits_[TestPathKey(path)] = limit;
    if (const auto n = Find(path)) n->SizeLimit = limit;
}

// nodes_ is ordered by key, so files come out in key order while keeping their stored spelling.
std::vector<std::string> TTestSystem::AllFiles() const {
    std::vector<std::string> out;
    for (const auto& [key, node] : nodes_)
        if (!node->Folder) out.push_back(node->Name);
    return out;
}

int TTestSystem::OpenCount(const std::string& path) const {
    const auto n = Find(path);
    return n ? n->Opens : 0;
}

// Drive letters not listed in DriveTypes report a fixed drive; an empty root, or one that is not a
// letter followed by `:`, reports no root directory.
uint32_t TTestSystem::DriveType(const std::string& root) {
    if (root.empty()) return win::DRIVE_NO_ROOT_DIR;
    char letter = Lower(root.substr(0, 1))[0];
    if (letter < 'a' || letter > 'z' || root.size() < 2 || root[1] != ':')
        return win::DRIVE_NO_ROOT_DIR;
    const auto it = DriveTypes.find(letter);
    return it == DriveTypes.end() ? win::DRIVE_FIXED : it->second;
}

bool TTestSystem::IsLeadByte(uint8_t byte) {
    return std::find(LeadBytes.begin(), LeadBytes.end(), byte) != LeadBytes.end();
}

uint32_t TTestSystem::FileAttributes(const std::string& path) {
    const std::string key = TestPathKey(path);
    if (IsRootKey(key)) return win::FILE_ATTRIBUTE_DIRECTORY;
    const auto it = nodes_.find(key);
    if (it == nodes_.end()) return win::INVALID_FILE_ATTRIBUTES;
    // Files report 0x20, the archive attribute, so a caller that tests for
    // FILE_ATTRIBUTE_DIRECTORY tells the two kinds apart.
    return it->second->Folder ? win::FILE_ATTRIBUTE_DIRECTORY : 0x20 /* archive */;
}

// Unlike PutFolder, creates only one level: it fails for a root, for any existing file or folder,
// and when the parent folder is missing. Only a success is recorded.
bool TTestSystem::CreateFolder(const std::string& path) {
    const std::string key = TestPathKey(path);
    if (key.empty() || IsRootKey(key)) return false;
    if (FileAttributes(path) != win::INVALID_FILE_ATTRIBUTES) return false;
    if (!FolderExistsKey(ParentKey(key))) return false;
    auto node = std::make_shared<TNode>();
    node->Name = path;
    node->Folder = true;
    nodes_[key] = node;
    CreatedFolders.push_back(path);
    return true;
}

// Deletion is refused for folders, for files held by HoldOpen and for files with a stream still
// open. The bytes are saved before the node is erased, so a test can check what was lost.
bool TTestSystem::DeleteFile(const std::string& path) {
    const auto it = nodes_.find(TestPathKey(path));
    if (it == nodes_.end() || it->second->Folder || it->second->Held || it->second->Opens > 0)
        return false;
    DeletedBytes[path] = it->second->Data;
    nodes_.erase(it);
    DeletedFiles.push_back(path);
    Journal.push_back("delete:" + path);
    return true;
}

std::unique_ptr<TStream> TTestSystem::OpenFile(const std::string& path, uint16_t mode) {
    const std::string key = TestPathKey(path);
    auto it = nodes_.find(key);
    // Creation fails for an empty or root path, a denied path, a missing parent folder, or an
    // existing folder, held file or file with an open stream. An existing file is emptied in
    // place, so its first spelling and size limit stay.
    if ((mode & fmCreate) == fmCreate) {
        const bool refused = key.empty() || IsRootKey(key) || denyCreate_.count(key) ||
                             !FolderExistsKey(ParentKey(key)) ||
                             (it != nodes_.end() && (it->second->Folder || it->second->Held ||
                                                     it->second->Opens > 0));
        if (refused) throw EFCreateError(msg::CannotCreateFile(path));
        if (it == nodes_.end()) {
            auto node = std::make_shared<TNode>();
            node->Name = path;
            const auto limit = sizeLimits_.find(key);
            if (limit != sizeLimits_.end()) node->SizeLimit = limit->second;
            it = nodes_.emplace(key, node).first;
        }
        it->second->Data.clear();
        // A created file is always writable and exclusive, so no other open succeeds until this
        // stream is destroyed.
        return std::make_unique<TTestFileStream>(it->second, true, true);
    }
    if (it == nodes_.end() || it->second->Folder) throw EFOpenError(msg::CannotOpenFile(path));
    TNode& node = *it->second;
    const uint16_t share = mode & 0xF0;
    // Only the sharing bits of the mode are compared. Exclusive and compatibility sharing both
    // need the file to be unheld and unopened, while an exclusive stream that is already open
    // blocks every mode.
    const bool exclusive = share == fmShareExclusive || share == fmShareCompat;
    if (node.ExclusiveOpen || (exclusive && (node.Held || node.Opens > 0)))
        throw EFOpenError(msg::CannotOpenFile(path));
    // Only write or read-write access makes the stream writable; any other access code gives a
    // read-only stream.
    const bool writable = (mode & 3) == fmOpenWrite || (mode & 3) == fmOpenReadWrite;
    return std::make_unique<TTestFileStream>(it->second, writable, exclusive);
}

int TTestSystem::MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    int answer = win::IDOK;
    // Only the low four bits choose the button set, so a box with MB_YESNO | MB_ICONQUESTION still
    // takes its answer from Answers.
    if ((flags & 0xF) == win::MB_YESNO) {
        answer = win::IDNO;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
    }
    Boxes.push_back({text, caption, flags, answer});
    Journal.push_back("box:" + caption);
    return answer;
}

namespace {
// Also strips a leading `\` that TestPathKey keeps, as for a path that starts with two `\`, so
// "\Software" and "\\Software" name the same key.
std::string RegKeyOf(const std::string& keyPath) {
    std::string k = TestPathKey(keyPath);
    while (!k.empty() && k.front() == '\\') k.erase(0, 1);
    return k;
}
} // namespace

bool TTestSystem::RegCreateKey(TRootKey root, const std::string& keyPath) {
    auto& keys = keys_[int(root)];
    const std::string key = RegKeyOf(keyPath);
    // A key that already exists opens even while registry writes fail.
    if (keys.count(key)) return true;
    if (FailRegistryWrites) return false;
    // Create the key and its missing parents, each keeping the case given.
    std::string name = keyPath;
    while (!name.empty() && name.front() == '\\') name.erase(0, 1);
    // Adds every prefix that ends at a `\` or at the string's end: "Software\A\B" adds "Software",
    // "Software\A" and "Software\A\B". An existing entry keeps its first Name.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\') {
            const std::string part = name.substr(0, i);
            auto& k = keys[RegKeyOf(part)];
            if (k.Name.empty()) k.Name = part;
        }
    }
    return true;
}

bool TTestSystem::RegQueryValue(TRootKey root, const std::string& keyPath,
                                const std::string& name, uint32_t& type, std::string& data) {
    const auto v = Value(root, keyPath, name);
    if (!v) return false;
    type = v->Type;
    data = v->Data;
    return true;
}

bool TTestSystem::RegSetString(TRootKey root, const std::string& keyPath, const std::string& name,
                               const std::string& value) {
    // Unlike PutValue, needs a key that already exists; a missing key is refused, not created.
    if (FailRegistryWrites || !KeyExists(root, keyPath)) return false;
    PutValue(root, keyPath, name, win::REG_SZ, value);
    return true;
}

void TTestSystem::PutValue(TRootKey root, const std::string& key, const std::string& name,
                           uint32_t type, const std::string& data) {
    // FailRegistryWrites is lifted only around the key creation, so a test can plant values on a
    // machine set to refuse the run's writes; the flag is restored before returning.
    const bool fail = FailRegistryWrites;
    FailRegistryWrites = false;
    RegCreateKey(root, key);
    FailRegistryWrites = fail;
    auto& values = keys_[int(root)][RegKeyOf(key)].Values;
    // Names are looked up in lower case, while Name keeps the first spelling written.
    auto& v = values[Lower(name)];
    if (v.Name.empty()) v.Name = name;
    v.Type = type;
    v.Data = data;
}

std::optional<TTestSystem::TValue> TTestSystem::Value(TRootKey root, const std::string& key,
                                                      const std::string& name) const {
    const auto& keys = keys_[int(root)];
    const auto k = keys.find(RegKeyOf(key));
    if (k == keys.end()) return std::nullopt;
    const auto v = k->second.Values.find(Lower(name));
    if (v == k->second.Values.end()) return std::nullopt;
    return v->second;
}

bool TTestSystem::KeyExists(TRootKey root, const std::string& key) const {
    return keys_[int(root)].count(RegKeyOf(key)) > 0;
}

void TTestSystem::SaveShellLink(const std::string& linkPath, const std::string& target,
                                const std::string& arguments, const std::string& workingFolder) {
    // These failures are thrown before anything is recorded, so Links and Journal list only links
    // whose object could be created.
    if (ShellLinkFailure == 1) throw EOleSysError("Class not registered");
    if (ShellLinkFailure == 2) throw EIntfCastError(msg::InterfaceNotSupported);
    Links.push_back({linkPath, target, arguments, workingFolder});
    Journal.push_back("link:" + linkPath);
    // The object's Save writes a file; a failure there is silent.
    try {
        auto s = OpenFile(linkPath, fmCreate);
        const std::string body = "LNK " + target + "|" + arguments + "|" + workingFolder;
        s->WriteBuffer(body.data(), static_cast<int32_t>(body.size()));
    } catch (const Exception&) {
    }
}

// Records the request and returns at once, so tests never wait.
void TTestSystem::Sleep(uint32_t milliseconds) {
    Sleeps.push_back(milliseconds);
    Journal.push_back("sleep:" + std::to_string(milliseconds));
}

void TTestSystem::ShellExecute(const std::string& file) {
    ShellExecuted.push_back(file);
    Journal.push_back("shell:" + file);
}

// Key paths with and without a leading `\` reach the same registry entries through RegKeyOf.
// PutFolder on "C:\Windows\System" also creates "C:\Windows".
void TTestSystem::SetUpFreshMachine() {
    static const char* const kNtKey = "\\Software\\Microsoft\\Windows NT\\CurrentVersion";
    static const char* const k95Key = "\\Software\\Microsoft\\Windows\\CurrentVersion";
    static const char* const kShellFolders =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    PutValue(TRootKey::LocalMachine, kNtKey, "SystemRoot", win::REG_SZ, "C:\\Windows");
    PutValue(TRootKey::LocalMachine, k95Key, "SystemRoot", win::REG_SZ, "C:\\WINDOWS");
    PutValue(TRootKey::LocalMachine, k95Key, "ProgramFilesDir", win::REG_SZ, "C:\\Program Files");
    PutFolder("C:\\Windows\\System");
    PutFolder("C:\\Program Files");
    const std::pair<const char*, const char*> folders[] = {
        {"Desktop", "C:\\Users\\User\\Desktop"},
        {"Startup", "C:\\Users\\User\\Start Menu\\Programs\\Startup"},
        {"Programs", "C:\\Users\\User\\Start Menu\\Programs"},
        {"Start Menu", "C:\\Users\\User\\Start Menu"},
        {"SendTo", "C:\\Users\\User\\SendTo"}};
    for (const auto& [name, path] : folders) {
        PutValue(TRootKey::CurrentUser, kShellFolders, name, win::REG_SZ, path);
        PutFolder(path);
    }
}
