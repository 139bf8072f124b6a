/*
 * Reads and writes the text registry store. parse() walks the text line by line: a key line
 * selects or creates a Key, and each value line goes through parseValueLine, which uses LineReader
 * for the name, the '=' and the typed data. serialize() uses quote and formatData to write forms
 * that readData accepts, so its output parses back to the same keys and values. load() reads the
 * whole file before parsing; save() writes to a temporary file and renames it over the target. A
 * repeated key path or value name, compared without case, merges into the earlier one.
 */
#include "HvRegistryFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "HvAsciiCase.h"
#include "HvRegRoot.h"

namespace {

// Walks one value line; every reader leaves `pos` after what it consumed.
class LineReader
{
public:
    // Keeps a reference to the line, so the string must outlive the reader.
    explicit LineReader(const std::string &line) : m_line(line) {}

    bool atEnd() const { return m_pos >= m_line.size(); }
    void skipBlanks()
    {
        while (!atEnd() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }
    bool take(char c)
    {
        if (atEnd() || m_line[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    // Matches case-sensitively, so "DWORD:" is not a type prefix; it falls through to the
    // quoted-string case and fails there.
    bool takeWord(const char *word)
    {
        const size_t n = std::strlen(word);
        if (m_line.compare(m_pos, n, word) != 0)
            return false;
        m_pos += n;
        return true;
    }
    // On success `out` holds the unescaped text and the position is past the closing quote; "a\"b"
    // yields a"b.
    bool quoted(std::string &out, std::string &what)
    {
        if (!take('"')) {
            what = "a quoted text was expected";
            return false;
        }
        out.clear();
        while (!atEnd()) {
            char c = m_line[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end of the line is reported as an unclosed text.
            if (atEnd())
                break;
            char e = m_line[m_pos++];
            switch (e) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default:
                what = std::string("unknown escape \\") + e;
                return false;
            }
        }
        what = "the quoted text is not closed";
        return false;
    }
    // Stops after maxCount digits and leaves any further digits in place, so the end-of-line check
    // in parseValueLine rejects them; "0000002a" with maxCount 8 gives 42 and count 8.
    bool hexDigits(size_t maxCount, uint32_t &out, size_t &count)
    {
        out = 0;
        count = 0;
        while (!atEnd() && count < maxCount && std::isxdigit(static_cast<unsigned char>(m_line[m_pos]))) {
            const char c = HvAsciiCase::lower(m_line[m_pos++]);
            out = out * 16 + uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
            ++count;
        }
        return count > 0;
    }

private:
    const std::string &m_line;
    size_t m_pos = 0;
};

// The prefix chooses the type; data with none of dword:, hex: or multi: must be a quoted string.
bool readData(LineReader &r, HvRegistryValue &v, std::string &what)
{
    if (r.takeWord("dword:")) {
        size_t count = 0;
        if (!r.hexDigits(8, v.number, count)) {
            what = "dword: needs 1 to 8 hex digits";
            return false;
        }
        v.type = HV_REG_DWORD;
        return true;
    }
    if (r.takeWord("hex:")) {
        v.type = HV_REG_BINARY;
        r.skipBlanks();
        // "hex:" with nothing after it is an empty byte list, and "multi:" likewise an empty list
        // of strings.
        if (r.atEnd())
            return true;
        do {
            r.skipBlanks();
            uint32_t byte = 0;
            size_t count = 0;
            // A lone digit, as in "hex:a", is rejected because each byte needs exactly two digits.
            if (!r.hexDigits(2, byte, count) || count != 2) {
                what = "hex: needs bytes of two hex digits";
                return false;
            }
            v.bytes.push_back(uint8_t(byte));
            r.skipBlanks();
        } while (r.take(','));
        return true;
    }
    if (r.takeWord("multi:")) {
        v.type = HV_REG_MULTI_SZ;
        r.skipBlanks();
        if (r.atEnd())
            return true;
        do {
            r.skipBlanks();
            std::string s;
            if (!r.quoted(s, what))
                return false;
            v.strings.push_back(s);
            r.skipBlanks();
        } while (r.take(','));
        return true;
    }
    v.type = HV_REG_SZ;
    return r.quoted(v.text, what);
}

bool parseValueLine(const std::string &line, HvRegistryValue &v, std::string &what)
{
    LineReader r(line);
    // "@" is the default value and leaves v.name empty; any other name must be quoted.
    if (!r.take('@') && !r.quoted(v.name, what))
        return false;
    r.skipBlanks();
    if (!r.take('=')) {
        what = "'=' was expected after the value name";
        return false;
    }
    r.skipBlanks();
    if (!readData(r, v, what))
        return false;
    r.skipBlanks();
    if (!r.atEnd()) {
        what = "unexpected text after the value";
        return false;
    }
    return true;
}

bool knownRoot(const std::string &path)
{
    // The root is the text before the first backslash, or the whole path when there is none,
    // matched without case against the four root names.
    const std::string root = path.substr(0, path.find('\\'));
    for (HvRegRoot r : {HvRegRoot::ClassesRoot, HvRegRoot::CurrentUser, HvRegRoot::LocalMachine, HvRegRoot::Users})
        if (HvAsciiCase::equal(root, hvRegRootName(r)))
            return true;
    return false;
}

std::string quote(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + '"';
}

std::string formatData(const HvRegistryValue &v)
{
    char buf[16];
    std::string out;
    switch (v.type) {
    case HV_REG_DWORD:
        // The %08x form always writes eight digits, so 42 becomes dword:0000002a.
        std::snprintf(buf, sizeof buf, "dword:%08x", v.number);
        return buf;
    case HV_REG_BINARY:
        out = "hex:";
        for (size_t i = 0; i < v.bytes.size(); ++i) {
            // Only the first byte has no leading comma; bytes 10 and 255 give hex:0a,ff.
            std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.bytes[i]);
            out += buf;
        }
        return out;
    case HV_REG_MULTI_SZ:
        out = "multi:";
        for (size_t i = 0; i < v.strings.size(); ++i)
            out += (i ? "," : "") + quote(v.strings[i]);
        return out;
    case HV_REG_SZ:
        break;
    }
    return quote(v.text);
}

std::string sysError(const std::string &what, const std::string &path)
{
    // Reads errno, so it must be called before anything else can change it.
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

// Drops trailing backslashes, so "HKEY_USERS\x\" and "HKEY_USERS\x" name the same key.
std::string HvRegistryFile::normalizedPath(const std::string &path)
{
    std::string p = path;
    while (!p.empty() && p.back() == '\\')
        p.pop_back();
    return p;
}

bool HvRegistryFile::parse(const std::string &text, const std::string &sourceName, std::string &error)
{
    m_keys.clear();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    Key *current = nullptr;
    // Each failure also empties the keys, so a caller never sees a partly parsed store.
    auto fail = [&](const std::string &what) {
        error = sourceName + ":" + std::to_string(lineNumber) + ": " + what;
        m_keys.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Trailing carriage returns and blanks are cut, so CRLF files parse the same as LF files.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Blank lines, and lines whose first non-blank character is ';', are skipped as comments.
        if (first == std::string::npos || line[first] == ';')
            continue;
        line.erase(0, first);
        if (line[0] == '[') {
            // The size check rejects "[]"; "[x]" is the shortest key line accepted.
            if (line.back() != ']' || line.size() < 3)
                return fail("a key line must be [ROOT\\path]");
            const std::string path = normalizedPath(line.substr(1, line.size() - 2));
            if (!knownRoot(path))
                return fail("unknown root key in [" + path + "]");
            // A repeated section reopens the earlier key, so its values merge into that key.
            current = findKey(path);
            if (!current)
                current = &addKey(path);
            continue;
        }
        if (!current)
            return fail("a value line before the first key");
        HvRegistryValue value;
        std::string what;
        if (!parseValueLine(line, value, what))
            return fail(what);
        // When a name appears twice in one key, the later data replaces the earlier.
        setValue(*current, value);
    }
    return true;
}

std::string HvRegistryFile::serialize() const
{
    // The header line starts with ';', so parse skips it when the file is read back.
    std::string out = "; Halvane Glint Effects registry store\n";
    for (const Key &k : m_keys) {
        out += "\n[" + k.path + "]\n";
        for (const HvRegistryValue &v : k.values)
            out += (v.name.empty() ? std::string("@") : quote(v.name)) + "=" + formatData(v) + "\n";
    }
    return out;
}

bool HvRegistryFile::load(const std::string &filePath, std::string &error)
{
    m_keys.clear();
    std::FILE *f = std::fopen(filePath.c_str(), "rb");
    if (!f) {
        error = sysError("cannot read the registry store", filePath);
        return false;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool readFailed = std::ferror(f);
    std::fclose(f);
    if (readFailed) {
        error = "cannot read the registry store " + filePath;
        return false;
    }
    return parse(text, filePath, error);
}

bool HvRegistryFile::save(const std::string &filePath, std::string &error) const
{
    std::string tmpl = filePath + ".XXXXXX";
    const int fd = mkstemp(&tmpl[0]);
    if (fd < 0) {
        error = sysError("cannot write beside the registry store", filePath);
        return false;
    }
    struct stat st;
    // mkstemp creates the file readable only by its owner; it gets the target's permission bits,
    // or 0644 when there is no target, so the rename keeps the store's access.
    fchmod(fd, stat(filePath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    const std::string text = serialize();
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A write interrupted by a signal is retried; a zero or failed write ends the loop with
        // `written` short.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // The data is flushed to disk before the rename, so the old file is replaced only by a
    // complete new one.
    const bool ok = written == text.size() && fsync(fd) == 0;
    // close() may change errno, so the write or fsync error is kept for the message.
    const int savedErrno = errno;
    ::close(fd);
    if (!ok || std::rename(tmpl.c_str(), filePath.c_str()) != 0) {
        // When only the rename failed, errno already describes that failure and is left as it is.
        if (!ok)
            errno = savedErrno;
        error = sysError("cannot write the registry store", filePath);
        ::unlink(tmpl.c_str());
        return false;
    }
    return true;
}

HvRegistryFile::Key *HvRegistryFile::findKey(const std::string &path)
{
    // Returns a pointer into m_keys, which a later addKey can invalidate.
    const std::string p = normalizedPath(path);
    for (Key &k : m_keys)
        if (HvAsciiCase::equal(k.path, p))
            return &k;
    return nullptr;
}

HvRegistryFile::Key &HvRegistryFile::addKey(const std::string &path)
{
    // Does not look for an existing key of the same path; callers check with findKey first.
    m_keys.push_back(Key{normalizedPath(path), {}});
    return m_keys.back();
}

void HvRegistryFile::setValue(Key &key, const HvRegistryValue &value)
{
    for (HvRegistryValue &v : key.values) {
        if (HvAsciiCase::equal(v.name, value.name)) {
            v = value;
            return;
        }
    }
    key.values.push_back(value);
}
