// Texts of the document in the string tables.
#pragma once

#include "platform/core/WinTypes.h"

constexpr UINT IDS_VIEWER_CAPTION = 133;
constexpr UINT IDS_PICTURES_NOT_RETRIEVED_SAVE = 134;
constexpr UINT IDS_SAVE_DVI_TITLE = 135;
constexpr UINT IDS_PICTURES_NOT_RETRIEVED = 136;
constexpr UINT IDS_SAVE_ATTRIBUTE_ERROR = 45213;
constexpr UINT IDS_SAVE_UNKNOWN_ERROR = 45214;
constexpr UINT IDS_SAVE_INVALID_DVI = 45215;
constexpr UINT IDS_SAVE_STILL_ARRIVING = 45216;
// The save dialog's kinds of a TIFF, PostScript and PDF document.
constexpr UINT IDS_SAVE_TIFF_FILTER = 45217;
constexpr UINT IDS_SAVE_PS_FILTER = 45218;
constexpr UINT IDS_SAVE_PDF_FILTER = 45219;
constexpr UINT IDS_FILE_NOT_EXIST = 45201;
constexpr UINT IDS_FILE_ACCESS_DENIED = 45202;
constexpr UINT IDS_FILE_SHARING_VIOLATION = 45203;
constexpr UINT IDS_FILE_UNKNOWN_ERROR = 45204;
constexpr UINT IDS_NOT_VELORAN_TYPE = 45211;
constexpr UINT IDS_DVI_ERROR_INFORMATION = 45306;
constexpr UINT IDS_SAVE_CHANGES = 61899;
// Type detection and the fetch.
constexpr UINT IDS_KIND_NOT_SUPPORTED = 45330;
constexpr UINT IDS_ASK_DOWNLOAD = 45331;
constexpr UINT IDS_PRESS_BACK = 45332;
constexpr UINT IDS_MAYBE_HTML = 45333;
constexpr UINT IDS_UNSUPPORTED_HEX = 45334;
constexpr UINT IDS_UNSUPPORTED_LOCAL = 45335;
constexpr UINT IDS_ALL_FILES_FILTER = 45336;
constexpr UINT IDS_NO_DOCUMENT = 45337;
constexpr UINT IDS_DOWNLOAD_DONE = 45338;
constexpr UINT IDS_TEMP_LIMIT_PASSED = 45339;
// Failures of a web address.
constexpr UINT IDS_WEB_TOO_MANY_REDIRECTS = 45340;
constexpr UINT IDS_WEB_NO_ANSWER = 45341;
constexpr UINT IDS_WEB_NO_CONNECTION = 45342;
constexpr UINT IDS_WEB_ERROR_STATUS = 45343;
constexpr UINT IDS_WEB_BROKE_OFF = 45344;
// PostScript and PDF documents that cannot be shown.
constexpr UINT IDS_PS_NO_GHOSTSCRIPT = 45350;
constexpr UINT IDS_PS_NO_TEMP_FILE = 45351;
constexpr UINT IDS_PDF_UNREADABLE = 45352;
constexpr UINT IDS_PS_PAGE_TIMED_OUT = 45353;
constexpr UINT IDS_PS_PAGE_NOT_RENDERED = 45354;
constexpr UINT IDS_PS_CONVERSION_PAGE_CUT = 45355;
// The DVI library's refusals of damaged documents: this id plus the
// library's message number (dvilib/VrDviMessages.h).
constexpr UINT IDS_DVI_MESSAGE_FIRST = 48600;
// Uploading a file to the document's address.
constexpr UINT IDS_UPLOAD_CONNECT_FAILED = 45600;
constexpr UINT IDS_UPLOAD_OPEN_REQUEST_FAILED = 45601;
constexpr UINT IDS_UPLOAD_OPEN_LOCAL_FAILED = 45602;
constexpr UINT IDS_UPLOAD_SEND_FAILED = 45603;
constexpr UINT IDS_UPLOAD_WRITE_FAILED = 45604;
constexpr UINT IDS_UPLOAD_READ_FAILED = 45605;
constexpr UINT IDS_UPLOAD_END_FAILED = 45606;
constexpr UINT IDS_UPLOAD_REFUSED = 45607;
