// IPTC text as this program writes it: UTF-8, named so by IPTC:CodedCharacterSet, with the
// photo's earlier IPTC values carried over into it unchanged; each value of its own cut to its
// field's byte limit by this program, at a character boundary; and the forms a keyword took in
// photos written before, when ExifTool stored IPTC in its Latin default (cp1252, "?" for every
// other character).
//
// ExifTool does not re-encode the values a photo already holds when the character set
// changes: a "café" written in Latin would read "caf?" under UTF-8. So every write that names
// the UTF-8 set first copies the photo's own IPTC onto itself ("-tagsFromFile @ -IPTC:all"),
// which reads each value in the photo's own set and writes it again in UTF-8. Two things of
// ExifTool's would change the user's text on the way, and the copy is told otherwise:
// - A record that names no set is read as Latin, also when another program wrote it in UTF-8
//   ("café" would come back "cafÃ©", now marked UTF-8). Such a record whose texts are all valid
//   UTF-8, some of them beyond ASCII, is read as UTF-8; only the texts ExifTool translates
//   count (the application record's), not the envelope's, which it stores as they are given.
// - A value that grows past its field's byte limit in UTF-8 (a Latin "é" is one byte, two in
//   UTF-8), or that another program wrote longer than the limit, is cut by ExifTool, with a
//   minor warning. When a carried-over value would be cut (or padded, below a field's
//   minimum), the run ignores minor errors, which keeps it whole; otherwise ExifTool's own
//   checks stay as they are. Such a run would also write an empty keyword for a keyword list
//   left empty, and is kept from it.
//
// The photo records the stock keyword this program wrote into it (XMP-grainledger:StockKeyword),
// so that the next write and the erase take out that keyword and no other.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gl::models::iptc {

/// The byte limits of the IPTC fields this program writes (ExifTool cuts longer values itself,
/// in the middle of a character when it falls there).
inline constexpr std::size_t kKeywordBytes = 64;
inline constexpr std::size_t kSourceBytes = 32;

/// The words around a stock type in the keyword the page writes for a type it knows no label
/// of: "Unknown type (orwo-style-reversal)".
inline constexpr std::string_view kUnknownTypeOpen = "Unknown type (";
inline constexpr std::string_view kUnknownTypeClose = ")";

/// The first bytes of `text`, at most `limit` of them, ending at a character boundary.
std::string cut(std::string_view text, std::size_t limit);

/// What `text` reads as after ExifTool stored it in its Latin default and cut it to `limit`
/// bytes: every character outside cp1252 a "?", then the first `limit` characters.
std::string latin_form(std::string_view text, std::size_t limit);

/// The forms the stock keyword `keyword` may have in a photo's keyword list: the one this
/// program writes (cut to kKeywordBytes), then the one earlier versions wrote (latin_form)
/// when it differs and still holds a letter or digit of its own, so that it is the keyword's
/// text and not a run of question marks a user may have typed ("??"). Empty for an empty text.
std::vector<std::string> keyword_forms(std::string_view keyword);

/// The arguments that copy all of a photo's IPTC onto itself in UTF-8: each value read in the
/// photo's own character set (or as UTF-8, above) and written again, whole, in UTF-8, then the
/// UTF-8 character set. The assignments after them override the copies. Each argument is whole.
std::vector<std::string> copy_own_iptc_as_utf8();

/// copy_own_iptc_as_utf8 for a write that also rewrites the keyword list: the copy leaves the
/// keywords out, the list is emptied and made again from the photo's own keywords without the
/// stock keywords an earlier tagging left, then `keyword` (when given) is added once, and the
/// keyword written (or that none was) is recorded in XMP-grainledger:StockKeyword. The stock
/// keywords taken out are exactly the one the photo records, with `keyword` itself; a photo
/// tagged before that record was kept loses every text of `take_out` (compared whole, as read)
/// and the two keywords of the stock type its last tagging recorded (XMP-grainledger:StockType):
/// the type itself, written for a type this program knows no label of, and the page's
/// kUnknownTypeOpen + type + kUnknownTypeClose, each cut as kKeywordBytes cuts a keyword. An
/// empty keyword is taken out of every photo and never written. The texts reach ExifTool as
/// user parameters, never inside the expressions that filter the list, so that no text of a
/// photo or a user is read as code; the filtered list is joined with a mark that no IPTC value
/// of the photo holds, for ExifTool to split. ExifTool's "-=" cannot be used here: it compares
/// with the values as they stand in the photo, while the copy that converts them replaces the
/// whole list.
std::vector<std::string> copy_own_iptc_as_utf8_with_keywords(
    std::span<const std::string> take_out, const std::optional<std::string>& keyword);

/// The take-out of the stock keywords for an erase, which leaves the photo's IPTC in its own set
/// and the user's keywords as they stand: the keywords copy_own_iptc_as_utf8_with_keywords would
/// take out (with no keyword of its own: the recorded one, or for a photo without that record
/// every text of `take_out` and the recorded stock type's two), and every empty one, taken out
/// of IPTC:Keywords with ExifTool's "-=" by one copy from the photo itself.
std::vector<std::string> take_out_stock_keywords(std::span<const std::string> take_out);

}  // namespace gl::models::iptc
