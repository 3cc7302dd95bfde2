/*
 * Reads world files and the coordinate-system files that sit beside an image. ReadWorldFile loads
 * at most kMostRead bytes, and ParseWorldFile takes six numbers from them, recording through
 * WrittenSlack how precisely each was written. EdgeSlack and SnapToWhole later use that slack to
 * pull a computed edge onto a whole number. FindWorldFile and ReadCrsBeside look up companion
 * names through Existing, which also accepts a name that differs only in case. ClassifyCrsText
 * then reads the .prj or .aux.xml text.
 */
#include "raster/WorldFile.h"

#include <afx/File.h>
#include <brisca/FileFunctions.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

inline bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A world file is six short lines; what lies beyond this is never needed.
const UINT kMostRead = 1 << 16;

}  // namespace

// Skips the sign and the integer digits, counts the decimals and reads any exponent. For example,
// "0.500000" gives place -6 and slack 5e-7, "1.5e-7" gives place -8 and slack 5e-9, and "30" gives
// place 0 and slack 0.
double WrittenSlack(const char* p, const char* end)
{
    if (p < end && (*p == '+' || *p == '-')) ++p;
    while (p < end && IsDigit(*p)) ++p;
    int decimals = 0;
    if (p < end && *p == '.')
        for (++p; p < end && IsDigit(*p); ++p) ++decimals;
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) exponent = std::strtol(std::string(p + 1, end).c_str(), nullptr, 10);
    // The place of the last digit written, as a power of ten.
    const long place = exponent - decimals;
    // A number whose last digit is coarser than the sixth decimal counts as written in full, so
    // its slack is 0; a place below -300 is also taken as 0.
    if (place > -6 || place < -300) return 0.0;
    return 0.5 * std::pow(10.0, static_cast<double>(place));
}

bool ParseWorldFile(const char* text, size_t length, tagWorldFile& out)
{
    const std::string copy(text, length);  // strtod needs the end of the string after the last number
    const char* p = copy.c_str();
    const char* const end = p + copy.size();
    for (int i = 0; i < 6; ++i) {
        while (p < end && IsSpace(*p)) ++p;
        char* next = nullptr;
        out.v[i] = std::strtod(p, &next);
        // strtod consumed nothing here, so the text holds fewer than six numbers.
        if (next == p) return false;
        out.slack[i] = WrittenSlack(p, next);
        p = next;
    }
    return true;
}

int ReadWorldFile(const CString& path, tagWorldFile& out)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return 0;
    std::string text(kMostRead, '\0');
    UINT got = 0;
    try {
        // Read may return fewer bytes than asked. The loop stops at end of file or after kMostRead
        // bytes, and anything later is ignored.
        for (UINT n; got < kMostRead && (n = file.Read(&text[got], kMostRead - got)) > 0;) got += n;
    } catch (CFileException&) {
        return -1;
    }
    return ParseWorldFile(text.data(), got, out) ? 1 : -1;
}

namespace {

// name as it is, else the one file of its folder whose name differs from it only in case.
CString Existing(const CString& name)
{
    if (FileIsExist(name)) return name;
    CFileFind find;
    // The name is matched as a pattern: one with pattern characters of its own is only taken as it is.
    const CString last = afx::PathFileName(name);
    if (last.FindOneOf("*?[") >= 0 || !find.FindFile(name)) return CString();
    // FindNextFile has to be called once before GetFilePath reports the first match.
    find.FindNextFile();
    const CString found = find.GetFilePath();
    // The match is kept only when FileIsExist accepts it as well.
    return FileIsExist(found) ? found : CString();
}

}  // namespace

CString FindWorldFile(const CString& imagePath)
{
    const CString name = afx::PathFileName(imagePath);
    const int dot = name.ReverseFind('.');
    if (dot < 0) return CString();
    const CString ext = name.Mid(dot + 1);
    if (ext.GetLength() < 2) return CString();
    // Worked example: "C:\m\a.tif" gives ext "tif" and base "C:\m\a." with its dot kept, so the
    // candidates are a.tfw, a.tifw and a.wld.
    const CString base = imagePath.Left(imagePath.GetLength() - ext.GetLength());
    const CString derived = CString(ext[0]) + CString(ext[ext.GetLength() - 1]) + "w";
    for (const CString& candidate : {base + derived, base + ext + "w", base + "wld"}) {
        const CString found = Existing(candidate);
        if (!found.IsEmpty()) return found;
    }
    return CString();
}

double EdgeSlack(const tagWorldFile& wf, int centre, int step, double cells)
{
    // Worked example: C written as 500000.0000000 (slack 5e-8), A = 30 (slack 0) and cells = -0.5
    // give written 5e-8 and arithmetic 8·2.2e-16·500015, about 8.9e-10.
    const double written = wf.slack[centre] + std::fabs(cells) * wf.slack[step];
    const double arithmetic = 8.0 * DBL_EPSILON * (std::fabs(wf.v[centre]) + std::fabs(cells * wf.v[step]));
    return written + arithmetic;
}

double SnapToWhole(double v, double slack)
{
    // NaN and infinities are returned unchanged. A slack of 0 snaps only a value that is already
    // whole; 30.0000000004 with slack 5e-10 becomes 30.
    if (!std::isfinite(v)) return v;
    const double whole = std::round(v);
    return std::fabs(v - whole) <= slack ? whole : v;
}

CrsKind ClassifyCrsText(const std::string& text)
{
    std::string upper = text;
    // Case is folded first, so "projcs" and "Projection Geographic" match too.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("PROJCS") != std::string::npos || upper.find("PROJCRS") != std::string::npos) return CrsKind::kProjected;
    if (upper.find("GEOGCS") != std::string::npos || upper.find("GEOGCRS") != std::string::npos) return CrsKind::kGeographic;
    std::istringstream words(upper);
    std::string key, value;
    while (words >> key)
        if (key == "PROJECTION" && words >> value) return value == "GEOGRAPHIC" ? CrsKind::kGeographic : CrsKind::kProjected;
    return CrsKind::kUnknown;
}

namespace {

// The text of a small companion file ("" when there is none or it cannot be read).
std::string ReadCompanion(const CString& name)
{
    const CString found = Existing(name);
    CFile file;
    if (found.IsEmpty() || !file.Open(found, CFile::modeRead | CFile::shareDenyWrite)) return std::string();
    std::string text(kMostRead, '\0');
    UINT got = 0;
    try {
        for (UINT n; got < kMostRead && (n = file.Read(&text[got], kMostRead - got)) > 0;) got += n;
    } catch (CFileException&) {
        return std::string();
    }
    // The result is trimmed to the bytes actually read, so no trailing NULs reach ClassifyCrsText.
    text.resize(got);
    return text;
}

}  // namespace

CrsKind ReadCrsBeside(const CString& imagePath)
{
    const CString name = afx::PathFileName(imagePath);
    const int dot = name.ReverseFind('.');
    // base drops the extension together with its dot, so "C:\d\a.tif" gives "C:\d\a.prj", while
    // the .aux.xml name follows the whole name: "a.tif.aux.xml".
    const CString base = dot < 0 ? imagePath : imagePath.Left(imagePath.GetLength() - name.GetLength() + dot);
    const CrsKind prj = ClassifyCrsText(ReadCompanion(base + ".prj"));
    return prj != CrsKind::kUnknown ? prj : ClassifyCrsText(ReadCompanion(imagePath + ".aux.xml"));
}
