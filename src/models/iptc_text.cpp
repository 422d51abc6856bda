// IPTC text in UTF-8: byte limits, the Latin forms of earlier writes, and the arguments that
// copy a photo's IPTC onto itself in UTF-8 and rewrite its keyword list.
#include "models/iptc_text.h"

#include <algorithm>

#include "core/text/text.h"

namespace gl::models::iptc {
namespace {

// The characters cp1252 holds above 0x7F besides U+00A0 to U+00FF, by their byte 0x80 to 0x9F
// (ExifTool's Latin table); 0 where the byte is not one of them.
constexpr char32_t kCp1252High[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};

// Whether ExifTool's Latin encoding keeps `c` (and reads it back as itself): ASCII, the
// characters of the table, and U+0080 to U+00FF except the bytes the table gives another
// character.
bool latin_keeps(char32_t c) {
  if (c < 0x80) return true;
  if (std::find(std::begin(kCp1252High), std::end(kCp1252High), c) != std::end(kCp1252High)) {
    return true;
  }
  if (c >= 0x100) return false;
  return c >= 0xa0 || kCp1252High[c - 0x80] == 0;
}

bool holds_alphanumeric(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const text::Decoded d = text::decode_utf8(text, at);
    if (d.valid && text::is_alphanumeric(d.code)) return true;
    at += d.length;
  }
  return false;
}

// The copy of the photo's own IPTC, which reads each value in the photo's character set (Latin
// where none is named) and writes it again in the set named after it.
constexpr std::string_view kCopyOwnIptc[] = {"-tagsFromFile", "@", "-IPTC:all"};
constexpr std::string_view kLeaveKeywordsOut = "--IPTC:Keywords";
constexpr std::string_view kUtf8Set = "-IPTC:CodedCharacterSet=UTF8";

// How the copy reads and writes the photo's IPTC, decided from the photo itself before the
// copy reads it: ExifTool reads the photo for a condition first, and the copy takes the
// options the condition sets. The condition always holds, so that the photo is always written.
// - The character set: a record that names none, whose texts are all valid UTF-8 (put back
//   into the bytes they were read from as Latin) and some of them beyond ASCII, is read as
//   UTF-8 ("CharsetIPTC").
// - A text that would be written outside its field's byte limits ("string[min,max]"), in the
//   set it is read in, makes the run ignore minor errors, so that ExifTool neither cuts nor
//   pads it; any other run keeps ExifTool's checks.
constexpr std::string_view kReadInOwnSet[] = {
    "-if",
    "${FileName;"
    "my @v;"
    "for my $k (keys %{$$self{VALUE}}) {"
    "next unless $self->GetGroup($k,0) eq 'IPTC';"
    "my $i=$$self{TAG_INFO}{$k};"
    "next unless ($$i{Format}||'')=~/^string/;"
    "my $x=$self->GetValue($k,'Raw');"
    "push @v,[$i,$_] for grep {defined and not ref} ref $x eq 'ARRAY' ? @$x : ($x)}"
    "my $u=0;"
    "unless (defined $self->GetValue('CodedCharacterSet')) {"
    "my ($m,$b)=(0,0);"
    "for (@v) {my $r=$self->Encode($$_[1],'Latin');my $c=Image::ExifTool::IsUTF8(\\$r);"
    "$m=1 if $c>0;$b=1 if $c<0}"
    "$u=$m&&!$b}"
    "my $w=0;"
    "for (@v) {"
    "next unless $$_[0]{Format}=~/^string\\[(\\d+)(?:,(\\d+))?\\]$/;"
    "my ($min,$max)=($1,defined $2 ? $2 : $1);"
    "my $n=length($u ? $self->Encode($$_[1],'Latin') : $$_[1]);"
    "$w=1 if $n>$max or $n<$min}"
    "$self->Options(CharsetIPTC=>'UTF8') if $u;"
    "$self->Options(IgnoreMinorErrors=>1) if $w;"
    "$_=1}"};

// Perl that cuts the text in `var` to a keyword's bytes at a character boundary, as the
// keyword written for it was cut.
std::string cut_as_keyword(std::string_view var) {
  const std::string v(var);
  return v + "=substr(" + v + ",0," + std::to_string(kKeywordBytes) + ");chop " + v +
         " while Image::ExifTool::IsUTF8(\\" + v + ")<0;";
}

// Perl for the keyword the page sends for the stock type in `var`, when it knows no label of
// it. The fixed words are the program's own, and hold no quote nor backslash.
std::string unknown_type_keyword_of(std::string_view var) {
  static_assert(kUnknownTypeOpen.find_first_of("'\\") == std::string_view::npos);
  static_assert(kUnknownTypeClose.find_first_of("'\\") == std::string_view::npos);
  return "'" + std::string(kUnknownTypeOpen) + "'." + std::string(var) + ".'" +
         std::string(kUnknownTypeClose) + "'";
}

// The keyword list made again. The photo's keywords are filtered by a fixed expression that
// reads the texts to take out from the user parameters "glstock1", "glstock2", …, and from the
// photo itself the stock type its last tagging recorded, as its own keyword and as the one the
// page writes for a type it knows no label of (each cut as above), and joins what is left with
// the byte 0xFF, which no UTF-8 text holds, for ExifTool to split the value into list items
// again ("ListSplit"). A list left empty makes the expression answer nothing, and the list
// stays emptied.
constexpr std::string_view kSplitAtFF[] = {"-api", "ListSplit=\\xff"};
constexpr std::string_view kUserParam = "-userParam";
constexpr std::string_view kTakeOutParam = "glstock";
constexpr std::string_view kKeywordParam = "glkeyword";
constexpr std::string_view kEmptyKeywords = "-IPTC:Keywords=";
constexpr std::string_view kAddCopies[] = {"-addTagsFromFile", "@"};
std::string kept_keywords() {
  return "-IPTC:Keywords<${IPTC:Keywords;"
         "my $v=$self->GetValue($tag);"
         "my $p=$$self{OPTIONS}{UserParam};"
         "my %out=map {$$p{$_}=>1} grep {/^glstock\\d+$/} keys %$p;"
         "for my $k (grep {/^StockType( |$)/ and $self->GetGroup($_,1) eq 'XMP-grainledger'} "
         "keys %{$$self{VALUE}}) {"
         "my $t=$self->GetValue($k);"
         "next if ref $t or not defined $t;"
         "for my $f ($t," +
         unknown_type_keyword_of("$t") +
         ") {"
         "my $c=$f;" +
         cut_as_keyword("$c") +
         "$out{$c}=1}}"
         "my @kept=grep {not $out{$_}} ref $v ? @$v : ($v);"
         "$_=@kept ? join(\"\\xff\",@kept) : undef}";
}
constexpr std::string_view kAddKeyword = "-IPTC:Keywords<$glkeyword";

// For an erase: the recorded stock type's two keywords, cut alike, taken out of the list as it
// stands. They go as one value, split at the byte 0xFF into its two: a second take-out from
// the same file into the same tag would replace the first.
constexpr std::string_view kCopyFromPhoto[] = {"-tagsFromFile", "@"};
std::string recorded_stock_type_out() {
  return "-IPTC:Keywords-<${XMP-grainledger:StockType;"
         "my @f=($_," +
         unknown_type_keyword_of("$_") +
         ");"
         "for my $c (@f) {" +
         cut_as_keyword("$c") +
         "}"
         "$_=join(\"\\xff\",@f)}";
}

template <class List>
void append(std::vector<std::string>& out, const List& list) {
  for (auto item : list) out.emplace_back(item);
}

}  // namespace

std::string cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, text::utf8_cut_before(text, limit)));
}

std::string latin_form(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size() && characters < limit; ++characters) {
    const text::Decoded d = text::decode_utf8(text, at);
    if (d.valid && latin_keeps(d.code)) {
      out.append(text.substr(at, d.length));
    } else {
      out += '?';
    }
    at += d.length;
  }
  return out;
}

std::vector<std::string> keyword_forms(std::string_view keyword) {
  std::vector<std::string> out;
  if (keyword.empty()) return out;
  out.push_back(cut(keyword, kKeywordBytes));
  std::string earlier = latin_form(keyword, kKeywordBytes);
  if (earlier != out.front() && holds_alphanumeric(earlier)) out.push_back(std::move(earlier));
  return out;
}

std::vector<std::string> copy_own_iptc_as_utf8() {
  std::vector<std::string> out;
  append(out, kReadInOwnSet);
  append(out, kCopyOwnIptc);
  out.emplace_back(kUtf8Set);
  return out;
}

std::vector<std::string> copy_own_iptc_as_utf8_with_keywords(
    std::span<const std::string> take_out, const std::optional<std::string>& keyword) {
  std::vector<std::string> out;
  append(out, kSplitAtFF);
  for (std::size_t i = 0; i < take_out.size(); ++i) {
    out.emplace_back(kUserParam);
    out.push_back(std::string(kTakeOutParam) + std::to_string(i + 1) + "=" + take_out[i]);
  }
  if (keyword) {
    out.emplace_back(kUserParam);
    out.push_back(std::string(kKeywordParam) + "=" + *keyword);
  }
  append(out, kReadInOwnSet);
  append(out, kCopyOwnIptc);
  out.emplace_back(kLeaveKeywordsOut);
  out.emplace_back(kUtf8Set);
  out.emplace_back(kEmptyKeywords);
  append(out, kAddCopies);
  out.push_back(kept_keywords());
  if (keyword) out.emplace_back(kAddKeyword);
  return out;
}

std::vector<std::string> take_out_recorded_stock_type() {
  std::vector<std::string> out;
  append(out, kSplitAtFF);
  append(out, kCopyFromPhoto);
  out.push_back(recorded_stock_type_out());
  return out;
}

}  // namespace gl::models::iptc
