/*
 * Registers the page view's message texts and font face names with the string table, in English
 * and Korean. AddViewStrings builds one table of id and text pairs per language. It hands each
 * table to AfxAddStrings together with that table's language and its entry count. Callers format
 * some of these texts with a fixed argument list, so each id must keep the same placeholders, in
 * the same order, in both tables.
 */
#include "viewer/res/ViewStrings.h"

#include "platform/ui/StringTable.h"
#include "viewer/res/ViewerStrings.h"

// Adding a text means adding an entry for its id to each table below. An id left out of a table
// gets no text for that language from this function.
void AddViewStrings() {
    // These are function-local statics, so each table is built once and lives until the program
    // ends, and the pointers handed over stay valid whatever the string table keeps. The
    // placeholders are of two kinds: IDS_VIEW_NO_MEMORY_FOR takes a positional %1, while the
    // others use printf-style ones such as %d/%d in the page tip, so each text must be formatted
    // with the matching kind of call. The face names sit at IDS_FACE_FIRST plus 0 to 7, so their
    // order is part of their id.
    static const StringTableEntry english[] = {
        {IDS_VIEW_MEMORY_LACKING, "Memory of system is lacking."},
        {IDS_VIEW_NO_MEMORY_FOR, "System memory did not assign memory to %1 being lacking.\n"},
        {IDS_VIEW_GLASS_MONOCHROME, "Magnification glass is displayed in monochrome because of memory lack."},
        {IDS_VIEW_APP_TITLE, "Veloran Viewer"},
        {IDS_VIEW_PAGE_TIP, "%d/%d"},
        {IDS_VIEW_SEARCH_NOT_SUPPORTED, "This document form does not support search."},
        {IDS_VIEW_STRING_NOT_FOUND, "The string is not found."},
        {IDS_VIEW_COPY_OTHER_PAGE, "Copying is possible only within the selected page (page %d)."},
        {IDS_VIEW_POSITION, "(%.1lfmm,%.1lfmm)"},
        {IDS_VIEW_SELECTION_RANGE, "Start (%d), End(%d)"},
        {IDS_VIEW_GHOSTSCRIPT_MISSING,
         "Ghostscript library was not installed to system.\nMust Install if see document of PDF/PS type by "
         "Veloran Viewer.\nWould you like to go to GhostScript library download site?"},
        {IDS_VIEW_DOCINFO_INCOMPLETE,
         "Not all parts of the document are retrieved.\nDocument information may not be complete."},
        {IDS_VIEW_FONT_SUBSTITUTED, "No outline face for font %s: a substitute face draws it."},
        {IDS_VIEW_LINK_MISSING, "The link does not exist."},
        {IDS_VIEW_UNDEFINED_FORMAT, "\nThe document contains a format that is not defined."},
        {IDS_VIEW_FORMAT_NOT_SHOWN, "This file format is not supported."},
        {IDS_VIEW_LINK_MISSING_CAPTION, "Warning!"},
        {IDS_VIEW_THUMBNAIL_MEMORY, "Memory is lacking: no memory could be given to 'hThumbnailBitmap'."},
        {IDS_VIEW_RETRIEVING, "Retrieving..."},
        {IDS_VIEW_WAITING_FOR_PAGE, "Waiting for the desired page..."},
        {IDS_VIEW_PRINT_INCOMPLETE,
         "This document is not yet retrived completely.\nIf you print this document now, parts of the document may "
         "not be printed.\n\nDo you want to print now?"},
        {IDS_VIEW_PRINT_NOT_ARRIVED, "This document has not arrived completely yet. It can be printed once it is shown."},
        {IDS_VIEW_TIFF_TOO_LARGE, "The image of page %d is too large to show (%u x %u pixels)."},
        {IDS_VIEW_TIFF_NOT_DECODED, "The image of page %d (%u x %u pixels) cannot be decoded."},
        {IDS_VIEW_CONTENTS_NO_CONNECTION, "Internet connection fail %d"},
        {IDS_VIEW_PAGE_DONE, "Done"},
        {IDS_FACE_FIRST, "Batang"},
        {IDS_FACE_FIRST + 1, "Dotum"},
        {IDS_FACE_FIRST + 2, "Gulim"},
        {IDS_FACE_FIRST + 3, "Gungsuh"},
        {IDS_FACE_FIRST + 4, "MS Gothic"},
        {IDS_FACE_FIRST + 5, "MS PGothic"},
        {IDS_FACE_FIRST + 6, "MS Mincho"},
        {IDS_FACE_FIRST + 7, "MS PMincho"},
    };
    // The count is taken from the array itself: 26 message entries plus 8 face names give 34, so
    // adding an entry needs no other change.
    AfxAddStrings(UiLanguage::English, english, int(sizeof english / sizeof english[0]));
    // This table covers the same ids as the English one except the title, the page tip and the
    // position, which only the English table gives. Each entry keeps the English placeholders in
    // their order, for example %d and then %u x %u in the two image-size messages. The face names
    // keep the same offsets from IDS_FACE_FIRST.
    static const StringTableEntry korean[] = {
        {IDS_VIEW_SEARCH_NOT_SUPPORTED, "이 문서 형식은 찾기를 지원하지 않습니다."},
        {IDS_VIEW_STRING_NOT_FOUND, "문자열을 찾을 수 없습니다."},
        {IDS_VIEW_COPY_OTHER_PAGE, "선택하신 페이지(%d 페이지)에서만 복사가 가능합니다."},
        {IDS_VIEW_MEMORY_LACKING, "시스템 메모리가 부족합니다."},
        {IDS_VIEW_NO_MEMORY_FOR, "메모리가 부족하여 %1에\n 메모리할당을 못했습니다."},
        {IDS_VIEW_GLASS_MONOCHROME, "메모리가 부족하여 돋보기를 흑백으로 표시합니다."},
        {IDS_VIEW_SELECTION_RANGE, "시작 (%d), 끝(%d)"},
        {IDS_VIEW_GHOSTSCRIPT_MISSING,
         "시스템에 Ghostscript 라이브러리가 설치되어 있지 않습니다.\nPDF/PS 형식의 문서를 Veloran Viewer로 보려면 "
         "설치해야 합니다.\nGhostScript 라이브러리 다운로드 사이트로 가시겠습니까?"},
        {IDS_VIEW_DOCINFO_INCOMPLETE, "문서를 모두 받지 못했습니다.\n문서 정보가 완전하지 않을 수 있습니다."},
        {IDS_VIEW_FONT_SUBSTITUTED, "글꼴 %s의 외곽선 글꼴이 없어 다른 글꼴로 그립니다."},
        {IDS_VIEW_LINK_MISSING, "링크가 존재하지 않습니다."},
        {IDS_VIEW_UNDEFINED_FORMAT, "\n문서에 정의되지 않은 형식이 포함되었습니다."},
        {IDS_VIEW_FORMAT_NOT_SHOWN, "이 파일 형식은 지원하지 않습니다."},
        {IDS_VIEW_LINK_MISSING_CAPTION, "경고!"},
        {IDS_VIEW_THUMBNAIL_MEMORY, "메모리가 부족하여 'hThumbnailBitmap'에\n 메모리할당을 못했습니다."},
        {IDS_VIEW_RETRIEVING, "받는 중..."},
        {IDS_VIEW_WAITING_FOR_PAGE, "원하는 쪽을 기다리는 중..."},
        {IDS_VIEW_PRINT_INCOMPLETE,
         "문서를 아직 모두 받지 못했습니다.\n지금 인쇄하면 문서의 일부가 인쇄되지 않을 수 있습니다.\n\n"
         "지금 인쇄하시겠습니까?"},
        {IDS_VIEW_PRINT_NOT_ARRIVED, "문서가 아직 모두 도착하지 않았습니다. 문서가 표시된 뒤에 인쇄할 수 있습니다."},
        {IDS_VIEW_TIFF_TOO_LARGE, "%d쪽의 이미지가 너무 커서 보여 줄 수 없습니다(%u x %u 픽셀)."},
        {IDS_VIEW_TIFF_NOT_DECODED, "%d쪽의 이미지(%u x %u 픽셀)를 해독할 수 없습니다."},
        {IDS_VIEW_CONTENTS_NO_CONNECTION, "인터넷 연결 실패 %d"},
        {IDS_VIEW_PAGE_DONE, "완료"},
        {IDS_FACE_FIRST, "바탕"},
        {IDS_FACE_FIRST + 1, "돋움"},
        {IDS_FACE_FIRST + 2, "굴림"},
        {IDS_FACE_FIRST + 3, "궁서"},
        {IDS_FACE_FIRST + 4, "MS 고딕"},
        {IDS_FACE_FIRST + 5, "MS P고딕"},
        {IDS_FACE_FIRST + 6, "MS 명조"},
        {IDS_FACE_FIRST + 7, "MS P명조"},
    };
    // Counted the same way, this table has 31 entries: 23 messages and 8 faces.
    AfxAddStrings(UiLanguage::Korean, korean, int(sizeof korean / sizeof korean[0]));
}
