/*
 * Holds the framework's UI strings in an English and a Korean table keyed by string id. The tables
 * are filled from built-in arrays and the program can extend them; lookups use the current
 * language and fall back to English. The language is set explicitly or, on first use, read from
 * the locale variables. One mutex in a lazily built Tables instance guards both tables and the
 * language. The formatting helpers replace %1...%9 inserts in a looked-up string.
 */
#include "platform/ui/StringTable.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/AfxIds.h"

namespace {

// Built-in entries, copied into the tables when they are first used; AfxAddStrings can replace any
// of them.
const StringTableEntry kFrameworkEnglish[] = {
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDS_RECENT_FILE_EMPTY, "Recent File"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document %1."},
    {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
    {AFX_IDS_BUTTON_OK, "OK"},
    {AFX_IDS_BUTTON_CANCEL, "Cancel"},
    {AFX_IDS_BUTTON_YES, "&Yes"},
    {AFX_IDS_BUTTON_NO, "&No"},
    {AFX_IDS_BUTTON_ABORT, "&Abort"},
    {AFX_IDS_BUTTON_RETRY, "&Retry"},
    {AFX_IDS_BUTTON_IGNORE, "&Ignore"},
    {AFX_IDS_PRINT_SETUP, "Print Setup"},
    {AFX_IDS_PRINT_PRINTER, "Printer"},
    {AFX_IDS_PRINT_PAPER, "Paper"},
    {AFX_IDS_PRINT_ORIENTATION, "Orientation"},
    {AFX_IDS_PRINT_NAME, "&Name:"},
    {AFX_IDS_PRINT_SIZE, "Si&ze:"},
    {AFX_IDS_PRINT_PORTRAIT, "P&ortrait"},
    {AFX_IDS_PRINT_LANDSCAPE, "L&andscape"},
    {AFX_IDS_PRINT_TO_PDF, "Print to File (PDF)"},
    {AFX_IDP_FILE_REPLACE, "%1 already exists.\nDo you want to replace it?"},
};

const StringTableEntry kFrameworkKorean[] = {
    {AFX_IDS_IDLEMESSAGE, "준비"},
    {AFX_IDS_UNTITLED, "제목 없음"},
    {AFX_IDS_RECENT_FILE_EMPTY, "최근 파일"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "문서 %1을(를) 열지 못했습니다."},
    {AFX_IDP_ASK_TO_SAVE, "%1의 변경 내용을 저장하시겠습니까?"},
    {AFX_IDS_BUTTON_OK, "확인"},
    {AFX_IDS_BUTTON_CANCEL, "취소"},
    {AFX_IDS_BUTTON_YES, "예(&Y)"},
    {AFX_IDS_BUTTON_NO, "아니요(&N)"},
    {AFX_IDS_BUTTON_ABORT, "중단(&A)"},
    {AFX_IDS_BUTTON_RETRY, "다시 시도(&R)"},
    {AFX_IDS_BUTTON_IGNORE, "무시(&I)"},
    {AFX_IDS_PRINT_SETUP, "인쇄 설정"},
    {AFX_IDS_PRINT_PRINTER, "프린터"},
    {AFX_IDS_PRINT_PAPER, "용지"},
    {AFX_IDS_PRINT_ORIENTATION, "방향"},
    {AFX_IDS_PRINT_NAME, "이름(&N):"},
    {AFX_IDS_PRINT_SIZE, "크기(&Z):"},
    {AFX_IDS_PRINT_PORTRAIT, "세로(&O)"},
    {AFX_IDS_PRINT_LANDSCAPE, "가로(&A)"},
    {AFX_IDS_PRINT_TO_PDF, "파일로 인쇄 (PDF)"},
    {AFX_IDP_FILE_REPLACE, "%1은(는) 이미 있습니다.\n바꾸시겠습니까?"},
};

struct Tables {
    std::mutex mutex;  // guards the tables, language and languageChosen
    std::map<UINT, std::string> english, korean;
    UiLanguage language = UiLanguage::English;
    bool languageChosen = false;

    Tables() {
        for (const auto& e : kFrameworkEnglish) english[e.id] = e.text;
        for (const auto& e : kFrameworkKorean) korean[e.id] = e.text;
    }
};

Tables& GetTables() {
    // Built on the first call, so the tables exist before any lookup whatever the order of static
    // initialisation.
    static Tables tables;
    return tables;
}

} // namespace

void AfxAddStrings(UiLanguage lang, const StringTableEntry* entries, int count) {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto& table = lang == UiLanguage::Korean ? t.korean : t.english;
    for (int i = 0; i < count; ++i)
        if (entries[i].text) table[entries[i].id] = entries[i].text;
}

UiLanguage AfxLanguageFromEnvironment() {
    // The first non-empty variable decides, as for the C library's message catalogue.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        // The language code is what comes before "_", "." or "@" ("ko_KR.UTF-8").
        bool korean = std::strncmp(v, "ko", 2) == 0 && (v[2] == '\0' || v[2] == '_' || v[2] == '.' || v[2] == '@');
        return korean ? UiLanguage::Korean : UiLanguage::English;
    }
    return UiLanguage::English;
}

void AfxSetLanguage(UiLanguage lang) {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.language = lang;
    t.languageChosen = true;
}

UiLanguage AfxGetLanguage() {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The environment is read only once. A later AfxSetLanguage overrides it, and changes to the
    // environment afterwards are not seen.
    if (!t.languageChosen) {
        t.language = AfxLanguageFromEnvironment();
        t.languageChosen = true;
    }
    return t.language;
}

bool AfxLoadString(UINT id, CString& rString) {
    // Read before taking the lock, because AfxGetLanguage locks the same non-recursive mutex.
    UiLanguage lang = AfxGetLanguage();
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (lang == UiLanguage::Korean) {
        auto k = t.korean.find(id);
        if (k != t.korean.end()) {
            rString = CString(k->second);
            return true;
        }
    }
    // Korean falls back to the English text for ids it lacks. An id in neither table empties the
    // string and returns false.
    auto e = t.english.find(id);
    if (e == t.english.end()) {
        rString.Empty();
        return false;
    }
    rString = CString(e->second);
    return true;
}

// A missing id yields an empty string; the bool result is dropped.
CString AfxLoadString(UINT id) {
    CString s;
    AfxLoadString(id, s);
    return s;
}

CString AfxFormatInserts(const char* format, const char* const* args, int count) {
    std::string out;
    if (!format) return CString(out);
    for (const char* p = format; *p;) {
        // "%%" yields a single '%'.
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int n = p[1] - '1';
            // A %N beyond count, or with a null argument, is copied unchanged. "%0" is not an
            // insert and stays as text. Only one digit is read, so "%12" is insert 1 followed by
            // '2'.
            if (n >= count || !args || !args[n]) {
                out.append(p, 2);
                p += 2;
                continue;
            }
            out += args[n];
            p += 2;
            // A "!s!"-style type field: the inserts are strings.
            if (*p == '!') {
                const char* close = std::strchr(p + 1, '!');
                if (close) p = close + 1;
            }
            continue;
        }
        out += *p++;
    }
    return CString(out);
}

void AfxFormatString1(CString& rString, UINT nIDS, const char* lpsz1) {
    const char* args[] = {lpsz1};
    // Example: AFX_IDP_ASK_TO_SAVE with "a.txt" gives "Save changes to a.txt?" in English.
    rString = AfxFormatInserts(AfxLoadString(nIDS), args, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, const char* lpsz1, const char* lpsz2) {
    const char* args[] = {lpsz1, lpsz2};
    rString = AfxFormatInserts(AfxLoadString(nIDS), args, 2);
}
