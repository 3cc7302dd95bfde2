/*
 * Converts text between the model's GBK bytes and Qt's UTF-16 through the win32 code-page helpers,
 * and maps positions between the two encodings. It also strips mnemonic ampersands from captions.
 * The dialog font is built once and shared, and a font's underscore overhang is measured so
 * widgets can be made tall enough.
 */
#include "QtText.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

#include "win32/codepage.h"
#include "win32/gdirecord.h"

namespace afxqt {

QString FromGbk(const std::string& gbk) { return QString::fromStdString(win32::GbkToUtf8(gbk)); }

std::string ToGbk(const QString& text) { return win32::Utf8ToGbk(text.toStdString()); }

QString WithoutMnemonic(const QString& text) {
    QString r;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // A doubled "&&" emits one '&' and skips its partner, and a lone '&' is dropped, so
            // "Save && &Quit" becomes "Save & Quit".
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) r += text[++i];
            continue;
        }
        r += text[i];
    }
    return r;
}

QString ButtonCaption(const std::string& gbk) { return FromGbk(gbk); }

int CharIndexOfByte(const std::string& gbk, int byteOffset) {
    if (byteOffset <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(byteOffset), gbk.size());
    // Decodes only the leading bytes and counts the UTF-16 units, so offset 4 into two two-byte
    // GBK characters gives 2.
    return static_cast<int>(FromGbk(gbk.substr(0, n)).size());
}

int ByteOfCharIndex(const QString& text, int charIndex) {
    if (charIndex <= 0) return 0;
    // left() clamps an index past the end, so the whole text's byte length comes back.
    return static_cast<int>(ToGbk(text.left(charIndex)).size());
}

QFont DialogFont() {
    // A function-local static, so the face file is registered only on the first call.
    static QFont font = [] {
        QFont f;
        const std::string file = win32::ResolveFaceFile("宋体");
        if (!file.empty()) {
            int id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
            QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            // When the face file is missing or fails to load, f stays Qt's default family.
            if (!families.isEmpty()) f = QFont(families.front());
        }
        // 9 points at 96 dpi, the size the dialog units are reckoned in.
        f.setPixelSize(12);
        return f;
    }();
    return font;
}

int UnderscoreOverhang(const QFont& font) {
    const QFontMetrics fm(font);
    // Rows below the baseline that '_' reaches (its bottom row counts from 0 at the first row below).
    const int reach = fm.boundingRect(QLatin1Char('_')).bottom() + 1;
    // If '_' reaches bottom row 2 (reach 3) and the descent is 2, the overhang is 1.
    return std::max(0, reach - fm.descent());
}

}  // namespace afxqt
