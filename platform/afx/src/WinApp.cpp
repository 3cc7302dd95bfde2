/*
 * Keeps the application object, its INI-style settings file, message boxes and file dialogs for a
 * program with no native windowing. Profile getters and writers first call LoadProfileIfChanged,
 * which re-parses the file only when its stamp differs, and every write goes through SaveProfile,
 * which rewrites the whole file through a replacement. Message boxes and file dialogs ask the
 * registered user driver first, then the screen, and otherwise fall back to a default answer. Each
 * outcome is recorded in the in-process message log and the user transcript, so callers and tests
 * can read back what was asked and answered.
 */
#include "afx/WinApp.h"

#include "afx/File.h"
#include "afx/FileReplacement.h"
#include "afx/Screen.h"
#include "win32/codepage.h"
#include "win32/winuser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

IMPLEMENT_DYNAMIC(CWinApp, CObject)
IMPLEMENT_DYNAMIC(CFileDialog, CWnd)

namespace {
// Set by the CWinApp constructor and cleared by its destructor; AfxGetApp and AfxGetMainWnd read
// it, and both return null while no application object exists.
CWinApp* g_pApp = nullptr;
// When set, it answers message boxes and file dialogs before the screen is asked.
CUserDriver* g_pDriver = nullptr;
// A function-local static, so the log exists before first use whatever the order of static
// initialisation.
std::vector<AfxMessageRecord>& MessageLog() {
    static std::vector<AfxMessageRecord> log;
    return log;
}

// Change stamp of a file: modification time in nanoseconds plus its size times 7919, so a
// same-time rewrite with a different size still differs. Returns -2 for an empty path or a failed
// stat, a value distinct from the -1 meaning "never loaded".
long long FileStamp(const CString& path) {
    struct stat st;
    if (path.IsEmpty() || ::stat(win32::GbkPathToNative(path.str()).c_str(), &st) != 0) return -2;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec + st.st_size * 7919LL;
}
}  // namespace


// The most recently constructed application becomes the global one.
CWinApp::CWinApp(LPCTSTR lpszAppName) : m_strAppName(lpszAppName) { g_pApp = this; }

// Cleared only if this object is still the registered one, so destroying an older application
// leaves a newer one in place.
CWinApp::~CWinApp() {
    if (g_pApp == this) g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }
CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->m_pMainWnd : nullptr; }

// Resetting the stamp to -1 forces the next load to parse, even when the new file has the stamp
// the old one had.
void CWinApp::SetProfileFile(LPCTSTR lpszPath) {
    m_strProfileFile = lpszPath;
    m_profile.clear();
    m_loadedStamp = -1;
    LoadProfileIfChanged();
}

// The profile is read again only when the file changed on disk, so getters called for every object
// stay cheap while another writer's changes are still seen.
void CWinApp::LoadProfileIfChanged() {
    if (m_strProfileFile.IsEmpty()) return;
    long long stamp = FileStamp(m_strProfileFile);
    // A missing file keeps the stamp -2, so it is parsed (to an empty profile) once, not on every
    // getter call.
    if (stamp == m_loadedStamp) return;
    m_loadedStamp = stamp;
    m_profile.clear();
    std::ifstream in(win32::GbkPathToNative(m_strProfileFile.str()), std::ios::binary);
    std::string line;
    CString section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        CString l(line);
        l.TrimLeft();
        // Leading blanks are trimmed first, so an indented ';' comment or section header is still
        // recognised.
        if (l.IsEmpty() || l[0] == ';') continue;
        if (l[0] == '[') {
            int end = l.Find(']');
            // "[Main]" gives "Main"; a header with no ']' takes the rest of the line. Lines before
            // any header go to the empty-named section.
            section = end > 0 ? l.Mid(1, end - 1) : l.Mid(1);
            // Creates the section even when it has no entries, so SaveProfile writes it back.
            m_profile[section];
            continue;
        }
        int eq = l.Find('=');
        if (eq < 0) continue;
        // Only the key is trimmed on the right; the value keeps its spaces, so "a = b" stores the
        // key "a" and the value " b".
        CString key = l.Left(eq), value = l.Mid(eq + 1);
        key.TrimRight();
        auto& entries = m_profile[section];
        bool replaced = false;
        // A key repeated in a section, compared without case, overwrites the earlier value, so the
        // last one in the file wins.
        for (auto& kv : entries)
            if (kv.first.CompareNoCase(key) == 0) {
                kv.second = value;
                replaced = true;
            }
        if (!replaced) entries.emplace_back(key, value);
    }
}

// Rewrites the whole file from memory, one "[section]" line followed by its key=value lines, all
// ending in CRLF. With no profile file set it reports success and writes nothing.
BOOL CWinApp::SaveProfile() {
    if (m_strProfileFile.IsEmpty()) return TRUE;
    std::string out;
    for (const auto& sec : m_profile) {
        out += "[" + sec.first.str() + "]\r\n";
        for (const auto& kv : sec.second) out += kv.first.str() + "=" + kv.second.str() + "\r\n";
    }
    // Written beside the file and put in its place, so that a failed save, a kill or a power cut leaves
    // the previous settings or the new ones, never an empty file.
    CFileReplacement save;
    CString temp;
    // Add supplies in temp the path of the new file that Commit later puts in place.
    if (!save.Add(m_strProfileFile, temp)) return FALSE;
    // The temporary is the save's own new file: opened, not created, and never through a link.
    bool written = false;
    const int fd = ::open(win32::GbkPathToNative(temp.str()).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
            // An interrupted write is retried; a zero-byte write ends the loop, and the length
            // check below then fails the save.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // The save counts as written only if every byte went out and close succeeded.
        written = ::close(fd) == 0 && done == out.size();
    }
    const BOOL saved = written && save.Commit();
    // Taken even when the save failed, so the next getter does not re-parse the file this object
    // just wrote.
    m_loadedStamp = FileStamp(m_strProfileFile);
    return saved;
}

// Section names are looked up as given, while entries match without case; the first matching entry
// wins, and lpszDefault is returned when none matches.
CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    LoadProfileIfChanged();
    auto sec = m_profile.find(CString(lpszSection));
    if (sec != m_profile.end())
        for (const auto& kv : sec->second)
            if (kv.first.CompareNoCase(lpszEntry) == 0) return kv.second;
    return CString(lpszDefault);
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    LoadProfileIfChanged();
    auto sec = m_profile.find(CString(lpszSection));
    if (sec != m_profile.end())
        for (const auto& kv : sec->second)
            if (kv.first.CompareNoCase(lpszEntry) == 0) return static_cast<UINT>(std::strtol(kv.second, nullptr, 10));
    return static_cast<UINT>(nDefault);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    LoadProfileIfChanged();
    // The profile is refreshed before the edit, so changes another writer made to the file are
    // kept.
    if (!lpszSection) return FALSE;
    CString section(lpszSection);
    // A null entry removes the whole section.
    if (!lpszEntry) {
        m_profile.erase(section);
        return SaveProfile();
    }
    auto& entries = m_profile[section];
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first.CompareNoCase(lpszEntry) == 0) {
            // A null value removes the entry. Returning right after the erase keeps the loop from
            // advancing an invalidated iterator.
            if (lpszValue) it->second = lpszValue;
            else entries.erase(it);
            return SaveProfile();
        }
    }
    // New entries go at the end of the section. With a null value nothing is added, but the
    // section created by the lookup above is still saved.
    if (lpszValue) entries.emplace_back(CString(lpszEntry), CString(lpszValue));
    return SaveProfile();
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    CString v;
    v.Format("%d", nValue);
    return WriteProfileString(lpszSection, lpszEntry, v);
}

// ---------------------------------------------------------------------------------------------

void AfxSetUserDriver(CUserDriver* pDriver) { g_pDriver = pDriver; }
CUserDriver* AfxGetUserDriver() { return g_pDriver; }
const std::vector<AfxMessageRecord>& AfxGetMessageLog() { return MessageLog(); }
void AfxClearMessageLog() { MessageLog().clear(); }

namespace {
// Picks the button a box returns when nobody answers. The row is the box kind (MB_TYPEMASK) and
// the column is the default-button index. MB_YESNOCANCEL|MB_DEFBUTTON2 gives row 3, column 1, and
// so IDNO. An unknown kind falls back to row 0, and an index above 2 falls back to column 0.
int DefaultButton(UINT nType) {
    static const int buttons[6][3] = {{IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL},
                                      {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                      {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    UINT kind = nType & MB_TYPEMASK;
    UINT def = (nType & MB_DEFMASK) >> 8;
    if (kind > 5) kind = 0;
    if (def > 2) def = 0;
    return buttons[kind][def];
}
}  // namespace

const std::vector<std::string>& AfxGetUiTranscript() { return win32::GetUserLog(); }
void AfxClearUiTranscript() { win32::ClearUserLog(); }

CString AfxGetAppName() {
    if (g_pApp && !g_pApp->m_strAppName.IsEmpty()) return g_pApp->m_strAppName;
    // With no application name set, the program's short invocation name is used, converted to the
    // GBK code page.
    return CString(win32::NativePathToGbk(program_invocation_short_name).c_str());
}

namespace {
// Returns the driver's answer, else the screen's, else DefaultButton. A negative answer from
// either counts as no answer. Every call is appended to the message log and the transcript.
int ShowBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType, UINT nIDHelp) {
    CString text(lpszText);
    CString caption = lpszCaption ? CString(lpszCaption) : AfxGetAppName();
    int answer = -1;
    // The driver receives no caption; only the screen is given one.
    if (g_pDriver) answer = g_pDriver->OnMessageBox(text, nType, nIDHelp);
    else if (CWndScreen* s = AfxGetScreen()) answer = s->MessageBox(text, caption, nType);
    if (answer < 0) answer = DefaultButton(nType);
    MessageLog().push_back(AfxMessageRecord{text, nType, nIDHelp, answer});
    win32::AppendUserLog("message box \"" + text.str() + "\" caption \"" + caption.str() + "\" type " +
                         std::to_string(nType) + " answered " + std::to_string(answer));
    if (std::getenv("CORVANE_ECHO_MESSAGES"))
        std::fprintf(stderr, "[message] %s\n", win32::GbkToUtf8(text.str()).c_str());
    return answer;
}
}  // namespace

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) { return ShowBox(lpszText, nullptr, nType, nIDHelp); }
int AfxMessageBoxCaption(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) { return ShowBox(lpszText, lpszCaption, nType, 0); }

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    // A missing string resource is shown as "#" and its number, for example "#1024".
    if (!text.LoadString(nIDPrompt)) text.Format("#%u", nIDPrompt);
    // A help ID of -1 means the prompt's own ID is used as the help ID.
    return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

// ---------------------------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd*)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt), m_strInitialName(lpszFileName),
      m_strFilter(lpszFilter) {
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFilter = lpszFilter;
    m_ofn.lpstrDefExt = lpszDefExt;
}

// Leaves m_strPathName holding the chosen path only when the answer is IDOK, and empty otherwise.
// An unanswered dialog is returned as IDCANCEL and is also logged as a file-dialog record in the
// message log.
int CFileDialog::DoModal() {
    CString path;
    int r = -1;
    if (g_pDriver) r = g_pDriver->OnFileDialog(*this, path);
    else if (CWndScreen* s = AfxGetScreen()) r = s->FileDialog(*this, path);
    const bool answered = r >= 0;
    if (!answered) r = IDCANCEL;
    if (!answered) {
        // Nobody can pick a file: the caller goes on as if cancelled, and the log says so.
        CString text = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString(m_bOpenFileDialog ? "打开" : "另存为");
        text += " " + m_strInitialName;
        AfxMessageRecord rec{text, 0, 0, IDCANCEL};
        rec.bFileDialog = TRUE;
        MessageLog().push_back(rec);
        if (std::getenv("CORVANE_ECHO_MESSAGES"))
            std::fprintf(stderr, "[file dialog cancelled] %s\n", win32::GbkToUtf8(text.str()).c_str());
    }
    // Any non-IDOK answer, including one the driver gave, clears the path, so the getters below
    // return empty strings.
    m_strPathName = r == IDOK ? path : CString();
    win32::AppendUserLog(std::string(m_bOpenFileDialog ? "open" : "save") + " file dialog \"" + GetTitle().str() +
                         "\" filter \"" + m_strFilter.str() + "\" ext \"" + m_strDefExt.str() + "\" flags " +
                         std::to_string(m_ofn.Flags) + (r == IDOK ? " chose \"" + path.str() + "\"" : std::string(" cancelled")) +
                         (answered ? "" : " (no driver)"));
    return r;
}

CString CFileDialog::GetFileName() const { return afx::PathFileName(m_strPathName); }
CString CFileDialog::GetFileTitle() const { return afx::PathFileTitle(m_strPathName); }
// The text after the last dot of the file name, so "a.tar.gz" gives "gz"; a name without a dot
// gives an empty string.
CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}
