// Error explanation files: the static descriptions of status codes, in XML
// files under the share directory.
//
// Layout: <share directory>/errors is the explanation root; it holds one
// directory per language ("English", "French", "German", "Japanese",
// "Korean", "ChineseS") and may itself hold files (the last resort). An
// explanation file is a regular file whose extension (the text after the
// last '.') is exactly "txt" or "err"; files are read in directory order.
//
// File format, line by line, every tag at the start of its line and compared
// without regard to case over the length shown:
//
//     <?xml version="1.0"            first line (whatever follows is ignored)
//     <qvdocument>                   second line
//     <qvcomment>                    skipped up to and including </qvcomment>
//     <qverror code="-52006">        start of the block of a code
//     any text                       the block's text, copied verbatim
//     </qverror>                     end of the block
//     </qvdocument>                  end of the document
//
// The code is read like scanf's "%i" (sign; decimal, 0x hexadecimal or
// leading-0 octal) and compared as a signed 32-bit number: the value is
// wrapped to 32 bits, so 0xFFFF34DA and -52006 name the same code. Lines are
// read in pieces of at most 1023 characters.
//
// Every function clears its output first and does nothing more when the
// status already holds an error. Failures are -52006 (file or directory
// unusable, malformed block), -52005 (language index out of range) and
// -52000 (memory), each with a "qvxlator_debug" payload object.
#ifndef QVXLATOR_EXPLANATIONS_H
#define QVXLATOR_EXPLANATIONS_H

#include <qverr/status.h>
#include <qvhtl/BasicString.h>

#include <cstdint>

namespace qvxlator {

// The text of the first block for `code` in the file, without its trailing
// line ends; empty when the file has no such block. A file whose first two
// lines are not the header and document start contributes nothing and is
// no error.
void readExplanation(const char* path, std::int32_t code, qvhtl::BasicString& out, qverr::Status& status);

// The text of the first explanation file of `directory` (directory order)
// that has a block for `code`; empty when none has. Stops at the first error.
void searchExplanationDirectory(const char* directory, std::int32_t code, qvhtl::BasicString& out,
                                qverr::Status& status);

// The language directory of `root` first, then `root` itself when that
// gave neither text nor error.
void findExplanation(const char* root, std::int32_t code, std::int32_t language, qvhtl::BasicString& out,
                     qverr::Status& status);

// The directory name of a language index; "" with -52005 outside 0 to 5.
const char* languageName(std::int32_t language, qverr::Status& status);

// The share directory (qvsysq::getShareDir) followed by "/errors". A
// pointer file that holds nothing gives "/errors".
void explanationRoot(qvhtl::BasicString& out, qverr::Status& status);

}  // namespace qvxlator

#endif
