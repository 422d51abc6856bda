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
// - The character set: a record that names none, whose texts ExifTool translates (those of the
//   application record, and the digits of the news photo record; not the envelope's, which it
//   takes as they are) are all valid UTF-8 (put back into the bytes they were read from as
//   Latin) and some of them beyond ASCII, is read as UTF-8 ("CharsetIPTC").
// - Minor errors: a text that would be written outside its field's byte limits
//   ("string[min,max]"), in the set it is read in, makes the run ignore them, so that ExifTool
//   neither cuts nor pads it; any other run keeps ExifTool's checks.
constexpr std::string_view kReadInOwnSetAndKeepWhole[] = {
    "-if",
    "${FileName;"
    "my @v;"
    "for my $k (keys %{$$self{VALUE}}) {"
    "next unless $self->GetGroup($k,0) eq 'IPTC';"
    "my $i=$$self{TAG_INFO}{$k};"
    "next unless ($$i{Format}||'')=~/^string/;"
    "my $x=$self->GetValue($k,'Raw');"
    "my $t=$self->GetTableName($k)=~/^IPTC::(ApplicationRecord|NewsPhoto)$/ ? 1 : 0;"
    "push @v,[$i,$_,$t] for grep {defined and not ref} ref $x eq 'ARRAY' ? @$x : ($x)}"
    "my $u=0;"
    "unless (defined $self->GetValue('CodedCharacterSet')) {"
    "my ($m,$b)=(0,0);"
    "for (grep {$$_[2]} @v) {"
    "my $r=$self->Encode($$_[1],'Latin');my $c=Image::ExifTool::IsUTF8(\\$r);"
    "$m=1 if $c>0;$b=1 if $c<0}"
    "$u=$m&&!$b}"
    "my $w=0;"
    "for (@v) {"
    "next unless $$_[0]{Format}=~/^string\\[(\\d+)(?:,(\\d+))?\\]$/;"
    "my ($min,$max)=($1,defined $2 ? $2 : $1);"
    "my $n=length($u&&$$_[2] ? $self->Encode($$_[1],'Latin') : $$_[1]);"
    "$w=1 if $n>$max or $n<$min}"
    "$self->Options(CharsetIPTC=>'UTF8') if $u;"
    "$self->Options(IgnoreMinorErrors=>1) if $w;"
    "$_=1}"};

// The mark that joins the keywords a copy makes again, for ExifTool to split them into list
// items ("ListSplit", which holds for every list value of the run, the carried-over ones among
// them): the byte 0xFF, which no UTF-8 text holds, followed by as many NUL bytes as it takes
// for no IPTC value of the photo to hold it. No proper start of the mark is also its end, so it
// is never found across the edge of a keyword either. A condition like the one above chooses
// it and hands it to the copy as the user parameter "glsplit".
constexpr std::string_view kChooseSplitMark[] = {
    "-if",
    "${FileName;"
    "my @v=values %{$$self{OPTIONS}{UserParam}};"
    "for my $k (grep {$self->GetGroup($_,0) eq 'IPTC'} keys %{$$self{VALUE}}) {"
    "for my $x ($self->GetValue($k,'Raw'),$self->GetValue($k)) {"
    "push @v,grep {defined and not ref} ref $x eq 'ARRAY' ? @$x : ($x)}}"
    "my $s=\"\\xff\";"
    "$s.=\"\\x00\" while grep {index($_,$s)>=0} @v;"
    "$self->Options(ListSplit=>join('',map {sprintf('\\\\x%02x',ord)} split(//,$s)));"
    "$self->Options(UserParam=>'glsplit='.$s);"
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

// Perl that puts the photo's IPTC keywords, as read, into @v. The expressions that use it
// stand on the file's name, which every photo has, so that they run on a photo without
// keywords too.
constexpr std::string_view kPhotoKeywords =
    "my @v;"
    "for my $k (sort grep {/^Keywords( |$)/ and $self->GetGroup($_,1) eq 'IPTC'} "
    "keys %{$$self{VALUE}}) {"
    "my $x=$self->GetValue($k);"
    "push @v,grep {defined and not ref} ref $x eq 'ARRAY' ? @$x : ($x)}";

// Perl that puts into %out the keywords to take out of the photo's list, read from the user
// parameters $p and from the photo itself:
// - an empty keyword, which is nobody's text (a run that ignored minor errors once wrote one);
// - when the photo records the keyword this program wrote into it (XMP-grainledger:StockKeyword,
//   empty when it wrote none), that keyword and the one the write adds ("glkeyword"), and no
//   other: a keyword of the user's own that equals a film type's name stays. XMP holds no
//   control character but tab and line breaks: ExifTool recorded each other one as ".", and
//   the keywords are compared with the record in that form;
// - else, for photos tagged before the program kept that record, every text of "glstock1",
//   "glstock2", … and the two keywords of the stock type the photo's last tagging recorded
//   (XMP-grainledger:StockType): the type itself, and the one the page writes for a type it
//   knows no label of, each cut as the keyword written for it was.
std::string keywords_to_take_out() {
  return "my %out=(''=>1);"
         "my @r=map {$self->GetValue($_)} grep {/^StockKeyword( |$)/ and "
         "$self->GetGroup($_,1) eq 'XMP-grainledger'} keys %{$$self{VALUE}};"
         "if (@r) {"
         "my %r=map {$_=>1} grep {defined and not ref} @r;"
         "$out{$$p{glkeyword}}=1 if defined $$p{glkeyword};"
         "for (@v) {(my $x=$_)=~tr/\\0-\\x08\\x0b\\x0c\\x0e-\\x1f/./;$out{$_}=1 if $r{$x}}"
         "} else {"
         "$out{$$p{$_}}=1 for grep {/^glstock\\d+$/} keys %$p;"
         "for my $k (grep {/^StockType( |$)/ and $self->GetGroup($_,1) eq 'XMP-grainledger'} "
         "keys %{$$self{VALUE}}) {"
         "my $t=$self->GetValue($k);"
         "next if ref $t or not defined $t;"
         "for my $f ($t," +
         unknown_type_keyword_of("$t") +
         ") {"
         "my $c=$f;" +
         cut_as_keyword("$c") + "$out{$c}=1}}}";
}

// The keyword list made again. The photo's keywords are filtered by a fixed expression that
// reads the texts to take out from the user parameters and the photo itself (above), never
// from its own text, so that no text of a photo or a user is read as code, and joins what is
// left with the split mark. A list left empty makes the expression answer nothing, and the
// list stays emptied: ExifTool takes an answer of nothing for an empty keyword in a run that
// ignores minor errors, so the expression stops ignoring them, for its own answer, first.
constexpr std::string_view kUserParam = "-userParam";
constexpr std::string_view kTakeOutParam = "glstock";
constexpr std::string_view kKeywordParam = "glkeyword";
constexpr std::string_view kEmptyKeywords = "-IPTC:Keywords=";
constexpr std::string_view kAddCopies[] = {"-addTagsFromFile", "@"};
std::string kept_keywords() {
  return "-IPTC:Keywords<${FileName;"
         "my $p=$$self{OPTIONS}{UserParam};" +
         std::string(kPhotoKeywords) + keywords_to_take_out() +
         "my @kept=grep {not $out{$_}} @v;"
         "if (@kept) {$_=join($$p{glsplit},@kept)} "
         "else {$self->Options(IgnoreMinorErrors=>0);$_=undef}}";
}
constexpr std::string_view kAddKeyword = "-IPTC:Keywords<$glkeyword";

// The record of the keyword written, or of none ("^=" writes an empty text where "=" would
// delete the tag).
constexpr std::string_view kRecordKeyword = "-XMP-grainledger:StockKeyword=";
constexpr std::string_view kRecordNoKeyword = "-XMP-grainledger:StockKeyword^=";

// For an erase: the keywords to take out (above) that the photo holds, taken out of the list
// as it stands by one copy (a copy into the tag after "-=" values would replace them, and a
// second copy would replace the first). They go as one value, joined with the byte 0xFF for
// ExifTool to split: the erase copies no other list, and a keyword this program wrote is
// UTF-8, which never holds that byte.
constexpr std::string_view kSplitAtFF[] = {"-api", "ListSplit=\\xff"};
constexpr std::string_view kCopyFromPhoto[] = {"-tagsFromFile", "@"};
std::string stock_keywords_out() {
  return "-IPTC:Keywords-<${FileName;"
         "my $p=$$self{OPTIONS}{UserParam};" +
         std::string(kPhotoKeywords) + keywords_to_take_out() +
         "my %seen;"
         "my @t=grep {$out{$_} and index($_,\"\\xff\")<0 and not $seen{$_}++} @v;"
         "$_=@t ? join(\"\\xff\",@t) : undef}";
}

void add_take_out_params(std::vector<std::string>& out, std::span<const std::string> take_out) {
  for (std::size_t i = 0; i < take_out.size(); ++i) {
    out.emplace_back(kUserParam);
    out.push_back(std::string(kTakeOutParam) + std::to_string(i + 1) + "=" + take_out[i]);
  }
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
  append(out, kReadInOwnSetAndKeepWhole);
  append(out, kCopyOwnIptc);
  out.emplace_back(kUtf8Set);
  return out;
}

std::vector<std::string> copy_own_iptc_as_utf8_with_keywords(
    std::span<const std::string> take_out, const std::optional<std::string>& keyword) {
  std::vector<std::string> out;
  add_take_out_params(out, take_out);
  if (keyword) {
    out.emplace_back(kUserParam);
    out.push_back(std::string(kKeywordParam) + "=" + *keyword);
  }
  append(out, kReadInOwnSetAndKeepWhole);
  append(out, kChooseSplitMark);
  append(out, kCopyOwnIptc);
  out.emplace_back(kLeaveKeywordsOut);
  out.emplace_back(kUtf8Set);
  out.emplace_back(kEmptyKeywords);
  append(out, kAddCopies);
  out.push_back(kept_keywords());
  if (keyword) out.emplace_back(kAddKeyword);
  out.push_back(keyword ? std::string(kRecordKeyword) + *keyword : std::string(kRecordNoKeyword));
  return out;
}

std::vector<std::string> take_out_stock_keywords(std::span<const std::string> take_out) {
  std::vector<std::string> out;
  append(out, kSplitAtFF);
  add_take_out_params(out, take_out);
  append(out, kCopyFromPhoto);
  out.push_back(stock_keywords_out());
  return out;
}

}  // namespace gl::models::iptc
