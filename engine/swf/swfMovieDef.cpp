/*
 * Turns the bytes of an SWF file into a movie definition: a table of characters by id and a
 * timeline of frames, each a list of control tags. The header is checked and a compressed body
 * inflated first; read_tags then sends defining tags to their readers and gathers control tags
 * until a ShowFrame closes the frame. A sprite runs read_tags again on its own timeline, with the
 * frame total shared. Readers return false with a reason in error, or with an empty one for plain
 * truncation. Bitmaps reach the render handler later, through get_info.
 */
#include "swf/swfMovieDef.h"

#include "console/console.h"
#include "swf/swfBits.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace gameswf {

namespace {

struct tag_name_entry {
   int code;
   const char* name;
};

// Serves messages alone: an entry here names a tag but does not make read_tags handle it. Codes
// without an entry, such as 3, are reported as "Unknown" with their number beside it.
constexpr tag_name_entry kTagNames[] = {
   {0, "End"}, {1, "ShowFrame"}, {2, "DefineShape"}, {4, "PlaceObject"}, {5, "RemoveObject"},
   {6, "DefineBits"}, {7, "DefineButton"}, {8, "JPEGTables"}, {9, "SetBackgroundColor"},
   {10, "DefineFont"}, {11, "DefineText"}, {12, "DoAction"}, {13, "DefineFontInfo"},
   {14, "DefineSound"}, {15, "StartSound"}, {17, "DefineButtonSound"}, {18, "SoundStreamHead"},
   {19, "SoundStreamBlock"}, {20, "DefineBitsLossless"}, {21, "DefineBitsJPEG2"},
   {22, "DefineShape2"}, {23, "DefineButtonCxform"}, {24, "Protect"}, {26, "PlaceObject2"},
   {28, "RemoveObject2"}, {32, "DefineShape3"}, {33, "DefineText2"}, {34, "DefineButton2"},
   {35, "DefineBitsJPEG3"}, {36, "DefineBitsLossless2"}, {37, "DefineEditText"},
   {39, "DefineSprite"}, {43, "FrameLabel"}, {45, "SoundStreamHead2"}, {46, "DefineMorphShape"},
   {48, "DefineFont2"}, {56, "ExportAssets"}, {57, "ImportAssets"}, {58, "EnableDebugger"},
   {59, "DoInitAction"}, {60, "DefineVideoStream"}, {61, "VideoFrame"}, {62, "DefineFontInfo2"},
   {64, "EnableDebugger2"}, {65, "ScriptLimits"}, {66, "SetTabIndex"}, {69, "FileAttributes"},
   {70, "PlaceObject3"}, {71, "ImportAssets2"}, {72, "DoABC"}, {73, "DefineFontAlignZones"},
   {74, "CSMTextSettings"}, {75, "DefineFont3"}, {76, "SymbolClass"}, {77, "Metadata"},
   {78, "DefineScalingGrid"}, {82, "DoABC"}, {83, "DefineShape4"}, {84, "DefineMorphShape2"},
   {86, "DefineSceneAndFrameLabelData"}, {87, "DefineBinaryData"}, {88, "DefineFontName"},
   {89, "StartSound2"}, {90, "DefineBitsJPEG4"}, {91, "DefineFont4"},
};

// Tags that carry nothing the player needs: no warning.
bool is_silent_tag(int code)
{
   return code == 24 || code == 58 || code == 64 || code == 65 || code == 77 || code == 88 || code == 73 ||
          code == 74 || code == 69;
}

// Succeeds when dst is filled completely. A stream that ends early or is corrupt fails; one that
// holds more than dstSize bytes passes and its surplus is dropped.
bool inflate_exact(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst, std::size_t dstSize)
{
   z_stream z{};
   if (inflateInit(&z) != Z_OK)
      return false;
   z.next_in = const_cast<Bytef*>(src);
   // zlib counts in 32 bits, so a larger input is capped here instead of wrapping to a small
   // number.
   z.avail_in = uInt(std::min<std::size_t>(srcSize, 0xFFFFFFFFu));
   z.next_out = dst;
   z.avail_out = uInt(dstSize);
   int rc = Z_OK;
   // Bounded: each pass consumes input or fills output, and both are finite.
   for (int pass = 0; pass < 1 << 20 && rc == Z_OK && z.avail_out > 0; ++pass)
      rc = inflate(&z, Z_NO_FLUSH);
   // Filling dst is not enough by itself: a data error met on the last pass must still fail the
   // call.
   const bool ok = z.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END);
   inflateEnd(&z);
   return ok;
}

} // namespace

// Falls back to a text and not to null, since callers append the result to a std::string.
const char* tag_name(int code)
{
   for (const auto& e : kTagNames)
      if (e.code == code)
         return e.name;
   return "Unknown";
}

// Gives the sounds back to the handler that made them. A handler replaced since then may already
// be destroyed, so the stored pointer is compared with the registered one before it is called; ids
// below 0 mean that no sound was created.
movie_def_impl::~movie_def_impl()
{
   for (auto& [id, def] : m_characters) {
      if (def->kind != character_kind::sound)
         continue;
      auto* s = static_cast<sound_def*>(def.get());
      if (s->handler_id >= 0 && s->handler && s->handler == get_sound_handler())
         s->handler->delete_sound(s->handler_id);
   }
}

void movie_def_impl::warn_once(const std::string& kind, const std::string& text) const
{
   // The insert succeeds the first time a kind is seen, so later texts of that kind are lost. All
   // repeated ids share the kind "duplicate id", for example, and just the first of them is named.
   if (m_warned.insert(kind).second)
      Con::printWarning("SWF: %s: %s", m_name.c_str(), text.c_str());
}

// The pointer is borrowed from m_characters, which owns the character; null means that the id was
// not defined.
character_def* movie_def_impl::get_character(int id) const
{
   const auto it = m_characters.find(id);
   return it == m_characters.end() ? nullptr : it->second.get();
}

bitmap_info* movie_def_impl::get_bitmap_info(int index) const
{
   if (index < 0 || index >= int(m_bitmaps.size()))
      return nullptr;
   // Does not create anything: the entry stays null until bitmap_def::get_info has run for that
   // bitmap.
   return m_bitmaps[std::size_t(index)]->info.get();
}

// Takes ownership in both cases. For an id already in use the new definition is destroyed on
// return and the result is still true, so a caller must not keep a raw pointer to it without
// checking the id first.
bool movie_def_impl::add_character(int id, std::unique_ptr<character_def> def, std::string& error)
{
   if (m_characters.count(id)) {
      // A second definition under one id is a damaged movie in practice; keep the first.
      warn_once("duplicate id", "character id " + std::to_string(id) + " defined twice; the later one is ignored");
      (void)error;
      return true;
   }
   m_characters[id] = std::move(def);
   return true;
}

// Fills info at the very end, so after any failure it still holds version 0. It needs no more than
// the start of the body, which lets a compressed movie be described without inflating all of it.
bool read_movie_header(const std::uint8_t* data, std::size_t size, movie_info& info, std::string& error)
{
   info = {};
   if (size < 8) {
      error = "not a movie (shorter than its header)";
      return false;
   }
   const bool fws = data[0] == 'F' && data[1] == 'W' && data[2] == 'S';
   const bool cws = data[0] == 'C' && data[1] == 'W' && data[2] == 'S';
   if (data[0] == 'Z' && data[1] == 'W' && data[2] == 'S') {
      error = "LZMA-compressed (\"ZWS\") movies are not supported";
      return false;
   }
   if (!fws && !cws) {
      error = "not a movie (no \"FWS\" or \"CWS\" header)";
      return false;
   }
   const int version = data[3];
   if (version < 1 || version > limits::max_version) {
      error = "version " + std::to_string(version) + " not supported (1 to 10)";
      return false;
   }
   // Little-endian, put together byte by byte so that neither alignment nor host order matters.
   // The length counts the 8 header bytes too and, for a compressed movie, describes the inflated
   // size.
   const std::uint32_t length = std::uint32_t(data[4]) | (std::uint32_t(data[5]) << 8) |
                                (std::uint32_t(data[6]) << 16) | (std::uint32_t(data[7]) << 24);
   if (length < 8 || length > limits::max_movie_bytes) {
      error = "header length " + std::to_string(length) + " out of range";
      return false;
   }
   // The frame rectangle, rate and count fit in the first 21 bytes of the body.
   std::uint8_t head[21] = {};
   std::size_t headSize = 0;
   if (cws) {
      z_stream z{};
      if (inflateInit(&z) != Z_OK) {
         error = "cannot start inflating";
         return false;
      }
      z.next_in = const_cast<Bytef*>(data + 8);
      z.avail_in = uInt(std::min<std::size_t>(size - 8, 0xFFFFFFFFu));
      z.next_out = head;
      z.avail_out = sizeof head;
      // A short body ends the stream before head is full. That is no error yet: headSize tells how
      // much came out, and the reader below decides whether it suffices.
      for (int pass = 0; pass < 64 && z.avail_out > 0; ++pass)
         if (inflate(&z, Z_NO_FLUSH) != Z_OK)
            break;
      headSize = sizeof head - z.avail_out;
      inflateEnd(&z);
   } else {
      headSize = std::min<std::size_t>(size - 8, sizeof head);
      std::memcpy(head, data + 8, headSize);
   }
   // A rectangle takes at most 5 + 4 * 31 = 129 bits, so 17 bytes; the rate and the count add 2
   // bytes each, which gives the 21.
   BitReader r(head, headSize);
   const rect frame = r.read_rect();
   // The rate is 8.8 fixed point: 6144 / 256 = 24 frames a second.
   const float rate = float(r.u16()) / 256.0f;
   const int frames = r.u16();
   if (!r.ok()) {
      error = "header truncated";
      return false;
   }
   if (frame.x_max <= frame.x_min || frame.y_max <= frame.y_min) {
      error = "empty frame size";
      return false;
   }
   info.version = version;
   // There are 20 twips to a pixel, so 11000 twips give 550 pixels; a fraction is cut off.
   info.width = int((frame.x_max - frame.x_min) / 20.0f);
   info.height = int((frame.y_max - frame.y_min) / 20.0f);
   info.frame_rate = rate > 0 ? rate : 12.0f;
   info.frame_count = frames;
   info.compressed = cws;
   return true;
}

// The caller must pass an empty error, because read_tags takes any text in it as the reason for a
// failure. The data is needed during the call alone: what the definition keeps is copied out of
// it.
bool movie_def_impl::read(const std::uint8_t* data, std::size_t size, const std::string& name, std::string& error)
{
   m_name = name;
   movie_info info;
   if (!read_movie_header(data, size, info, error))
      return false;
   m_version = info.version;
   m_compressed = info.compressed;
   const bool cws = info.compressed;
   // Read again here because movie_info does not carry it. Its range was checked by
   // read_movie_header, so length - 8 below cannot wrap.
   const std::uint32_t length = std::uint32_t(data[4]) | (std::uint32_t(data[5]) << 8) |
                                (std::uint32_t(data[6]) << 16) | (std::uint32_t(data[7]) << 24);
   m_file_length = std::uint32_t(size);
   // Length and checksum cover the file as it was given, header included and still compressed.
   m_file_crc = std::uint32_t(crc32(0L, data, uInt(size)));

   std::vector<std::uint8_t> body;
   const std::uint8_t* bodyData = data + 8;
   std::size_t bodySize = size - 8;
   if (cws) {
      // zlib packs at most about 1032:1; a stated size beyond that cannot be the body's.
      if (std::uint64_t(length - 8) > std::uint64_t(size - 8) * 1040u + 4096u) {
         error = "header length " + std::to_string(length) + " larger than the compressed body can hold";
         return false;
      }
      // The resize has to wait for the check above, since length comes from the file and would
      // otherwise choose the allocation. With 1000 packed bytes the most accepted is 1000 * 1040 +
      // 4096 = 1044096.
      body.resize(length - 8);
      if (!inflate_exact(data + 8, size - 8, body.data(), body.size())) {
         error = "compressed body does not inflate to its " + std::to_string(length) + " bytes";
         return false;
      }
      bodyData = body.data();
      bodySize = body.size();
   } else if (length < size) {
      bodySize = length - 8; // bytes after the stated length are not the movie's
   }

   BitReader r(bodyData, bodySize);
   m_frame_size = r.read_rect();
   m_frame_rate = float(r.u16()) / 256.0f;
   const int headerFrames = r.u16();
   // Not a mere repeat of the earlier check, which ignored the stated length. An uncompressed file
   // of 100 bytes that states a length of 10 passes there, but leaves a body of 2 bytes here.
   if (!r.ok()) {
      error = "header truncated";
      return false;
   }
   if (m_frame_size.x_max <= m_frame_size.x_min || m_frame_size.y_max <= m_frame_size.y_min) {
      error = "empty frame size";
      return false;
   }
   // A rate of 0 becomes 12, the same fallback that read_movie_header reports.
   if (!(m_frame_rate > 0))
      m_frame_rate = 12;
   if (!read_tags(r, m_timeline, false, 0, error))
      return false;
   return pad_frames(m_timeline, headerFrames, error);
}

// Brings a timeline up to the frame count its header states by adding empty frames: 7 frames read
// and 10 wanted add 3. A timeline that is already longer stays as it is, and one without frames
// gets at least one.
bool movie_def_impl::pad_frames(timeline& tl, int wanted, std::string& error)
{
   wanted = std::max(1, std::min(wanted, limits::max_frames));
   const int missing = wanted - int(tl.frames.size());
   if (missing <= 0)
      return true;
   // Padding counts toward the movie-wide total as well; otherwise many tiny sprites could each
   // claim the largest frame count.
   m_total_frames += missing;
   if (m_total_frames > limits::max_total_frames) {
      error = "more than " + std::to_string(limits::max_total_frames) + " frames in all";
      return false;
   }
   tl.frames.resize(std::size_t(wanted));
   return true;
}

// Runs until an End tag or the end of the data, so a missing End tag is accepted. Control tags
// collect in current, while definitions go straight into the character table, where sprites and
// the main timeline share the ids.
bool movie_def_impl::read_tags(BitReader& r, timeline& tl, bool in_sprite, int depth, std::string& error)
{
   std::vector<control_tag> current;
   bool ended = false;
   while (!ended && r.remaining() > 0) {
      const std::size_t tagStart = r.position();
      const std::uint16_t header = r.u16();
      // The upper 10 bits are the code and the lower 6 the length: 0x85 is code 2 with 5 bytes. A
      // length field of 0x3F says that the real length follows in 32 bits.
      const int code = header >> 6;
      std::uint32_t length = header & 0x3F;
      if (length == 0x3F)
         length = r.u32();
      if (!r.ok()) {
         error = "tag header at offset " + std::to_string(tagStart) + " truncated";
         return false;
      }
      // Must come before the tag's own reader is made, as that reader takes length as its bound.
      if (length > r.remaining()) {
         error = std::string("tag ") + tag_name(code) + " (" + std::to_string(code) + ") at offset " +
                 std::to_string(tagStart) + ": length " + std::to_string(length) + " runs past the end";
         return false;
      }
      // Tags inside a sprite are left out; the list describes the top level, where the sprite
      // counts as one tag.
      if (!in_sprite)
         m_tags.push_back({code, length});
      // Each tag gets a reader confined to its bytes, and the outer one moves on at once. A parser
      // that stops early or leaves fields unread therefore cannot throw the following tags out of
      // step.
      BitReader t(r.here(), length);
      r.skip(length);

      bool ok = true;
      switch (code) {
      case 0:
         ended = true;
         break;
      case 1:
         // The total is raised only when this timeline still has room, because the first test
         // short-circuits the second.
         if (int(tl.frames.size()) >= limits::max_frames || ++m_total_frames > limits::max_total_frames) {
            error = "more than " + std::to_string(limits::max_frames) + " frames in a timeline or " +
                    std::to_string(limits::max_total_frames) + " in all";
            return false;
         }
         tl.frames.push_back(std::move(current));
         // A moved-from vector has no guaranteed content, so it is emptied before the next frame
         // collects into it.
         current.clear();
         // The next frame most often holds as many tags as this one.
         current.reserve(tl.frames.back().size());
         break;
      case 4: {
         control_tag& c = current.emplace_back(); // filled in place
         c.kind = control_tag::PLACE;
         c.place.character_id = t.u16();
         c.place.depth = t.u16();
         c.place.has_character = true;
         c.place.has_matrix = true;
         c.place.m = t.read_matrix();
         // No flag announces the colour transform in this older tag; bytes left after the matrix
         // are the sign that it is there.
         if (t.ok() && t.remaining() > 0) {
            c.place.has_cxform = true;
            c.place.cx = t.read_cxform(false);
         }
         ok = t.ok();
         break;
      }
      case 26: {
         control_tag& c = current.emplace_back(); // filled in place
         c.kind = control_tag::PLACE;
         // The optional fields follow in a fixed order, from the low flag bits to the high ones,
         // so the reads below must not be rearranged. The has_ members keep an absent field apart
         // from one that is present and zero.
         const std::uint8_t flags = t.u8();
         c.place.depth = t.u16();
         c.place.move = flags & 0x01;
         if (flags & 0x02) {
            c.place.has_character = true;
            c.place.character_id = t.u16();
         }
         if (flags & 0x04) {
            c.place.has_matrix = true;
            c.place.m = t.read_matrix();
         }
         if (flags & 0x08) {
            c.place.has_cxform = true;
            c.place.cx = t.read_cxform(true);
         }
         if (flags & 0x10) {
            c.place.has_ratio = true;
            // Maps the 16-bit ratio to 0..1, so 65535 becomes exactly 1.
            c.place.ratio = float(t.u16()) / 65535.0f;
         }
         if (flags & 0x20) {
            c.place.has_name = true;
            c.place.name = t.cstring();
         }
         if (flags & 0x40) {
            c.place.has_clip = true;
            c.place.clip_depth = t.u16();
         }
         // Clip actions are the last field of the tag, so leaving them unread costs nothing else.
         if (flags & 0x80)
            warn_once("clip actions", "clip actions not supported; skipped");
         ok = t.ok();
         break;
      }
      case 5:
      case 28: {
         control_tag& c = current.emplace_back(); // filled in place
         c.kind = control_tag::REMOVE;
         // The older tag puts the character id before the depth; it is read to get past it, as
         // removal goes by depth.
         if (code == 5)
            t.u16();
         c.depth = t.u16();
         ok = t.ok();
         break;
      }
      case 9: {
         control_tag& c = current.emplace_back(); // filled in place
         c.kind = control_tag::BACKGROUND;
         c.color = t.read_rgb();
         ok = t.ok();
         // A sprite's colour is kept as a control tag in its frame but does not become the movie's
         // background. On the main timeline the last such tag sets m_background.
         if (!in_sprite)
            m_background = c.color;
         break;
      }
      case 12: {
         control_tag& c = current.emplace_back(); // filled in place
         c.kind = control_tag::ACTION;
         // The code is copied, because the body it comes from may be a buffer local to read.
         // Copies of the control tag share this one block through the pointer.
         c.code = std::make_shared<const std::vector<std::uint8_t>>(t.here(), t.here() + t.remaining());
         break;
      }
      case 15: {
         control_tag& c = current.emplace_back(); // filled in place
         c.kind = control_tag::START_SOUND;
         c.sound_id = t.u16();
         const std::uint8_t flags = t.u8();
         c.sound_stop = flags & 0x20;
         c.sound_no_multiple = flags & 0x10;
         // The in and out points are not used, but their 4 bytes each must be consumed to reach
         // the loop count behind them.
         if (flags & 0x01)
            t.u32();
         if (flags & 0x02)
            t.u32();
         if (flags & 0x04)
            c.sound_loops = t.u16();
         ok = t.ok();
         break;
      }
      case 43: {
         const std::string label = t.cstring();
         ok = t.ok();
         // The number of finished frames is the index of the frame being collected: a label after
         // two ShowFrame tags names frame 2, counted from 0. When a label is repeated, the first
         // one holds.
         if (ok && !tl.labels.count(label))
            tl.labels[label] = int(tl.frames.size());
         break;
      }
      case 72:
      case 82:
         error = "ActionScript 3 movies are not supported";
         return false;
      default:
         // Definitions are not read inside a sprite. This also bounds the recursion, since a
         // DefineSprite found here is skipped and does not call read_sprite.
         if (in_sprite) {
            warn_once(std::string("sprite tag ") + std::to_string(code),
                      std::string("tag ") + tag_name(code) + " (" + std::to_string(code) +
                          ") not supported inside a sprite; skipped");
            break;
         }
         switch (code) {
         case 2:
         case 22:
         case 32:
            ok = read_shape_tag(t, code, error);
            break;
         case 20:
         case 36:
            ok = read_bits_lossless(t, code, error);
            break;
         case 48:
         case 75:
            ok = read_font(t, code, error);
            break;
         case 11:
         case 33:
            ok = read_text(t, code, error);
            break;
         case 34:
            ok = read_button2(t, error);
            break;
         case 14:
            ok = read_sound(t, error);
            break;
         case 39:
            ok = read_sprite(t, depth, error);
            break;
         case 69:
            // The length test guards the byte access for an empty tag. Bit 0x08 marks a movie
            // whose scripts are ActionScript 3, which fails the load before any of its script tags
            // is met.
            if (length >= 1 && (t.here()[0] & 0x08)) {
               error = "ActionScript 3 movies are not supported";
               return false;
            }
            break;
         default:
            if (!is_silent_tag(code))
               warn_once(std::string("tag ") + std::to_string(code),
                         std::string("tag ") + tag_name(code) + " (" + std::to_string(code) + ") not supported; skipped");
            break;
         }
         break;
      }
      // A reader with something specific to say has filled error. An empty error means that the
      // data ran out, and the text is made here, where the tag's code and offset are known.
      if (!ok) {
         if (error.empty())
            error = std::string("tag ") + tag_name(code) + " (" + std::to_string(code) + ") at offset " +
                    std::to_string(tagStart) + " is truncated";
         return false;
      }
   }
   // Tags behind the last ShowFrame are not dropped; they form one more frame.
   if (!current.empty())
      tl.frames.push_back(std::move(current));
   return true;
}

bool movie_def_impl::read_sprite(BitReader& r, int depth, std::string& error)
{
   const int id = r.u16();
   const int frames = r.u16();
   if (!r.ok())
      return false;
   if (depth > 0) {
      error = "nested sprite definition";
      return false;
   }
   auto def = std::make_unique<sprite_def>();
   // The rest of the tag is a tag stream of its own, with its own End tag. Frames read from it go
   // to the sprite's timeline but count toward the movie's total.
   BitReader body(r.here(), r.remaining());
   if (!read_tags(body, def->frames, true, depth + 1, error))
      return false;
   if (!pad_frames(def->frames, frames, error))
      return false;
   return add_character(id, std::move(def), error);
}

bool movie_def_impl::read_shape_tag(BitReader& r, int code, std::string& error)
{
   const int id = r.u16();
   const int version = code == 2 ? 1 : code == 22 ? 2 : 3;
   auto shape = std::make_unique<shape_def>();
   if (!read_shape_records(r, version, true, *shape, error)) {
      // An empty error is passed on untouched, so that read_tags words the truncation; adding the
      // prefix would hide that case.
      if (!error.empty())
         error = "shape " + std::to_string(id) + ": " + error;
      return false;
   }
   return add_character(id, std::move(shape), error);
}

// Handles palette (3), 15-bit (4) and 32-bit (5) pixels, and ends with tightly packed RGB or RGBA
// rows. Every size is checked before memory is taken for it, as width, height and palette size all
// come from the file.
bool movie_def_impl::read_bits_lossless(BitReader& r, int code, std::string& error)
{
   const int id = r.u16();
   const int format = r.u8();
   const int w = r.u16();
   const int h = r.u16();
   int colors = 0;
   // The table size is stored less one, so a byte of 255 means 256 colours.
   if (format == 3)
      colors = r.u8() + 1;
   if (!r.ok())
      return false;
   const std::string what = "bitmap " + std::to_string(id);
   if (w <= 0 || h <= 0 || w > limits::max_bitmap_side || h > limits::max_bitmap_side) {
      error = what + ": size " + std::to_string(w) + " x " + std::to_string(h) + " out of range (1 to 4096)";
      return false;
   }
   const bool alpha = code == 36;
   std::size_t expected = 0;
   std::size_t rowBytes = 0;
   std::size_t tableBytes = 0;
   if (format == 3) {
      tableBytes = std::size_t(colors) * (alpha ? 4 : 3);
      // Packed rows are padded to a multiple of 4 bytes: a width of 5 takes 8 bytes here, and a
      // width of 3 in 15-bit pixels takes 6, padded to 8. Rows of 32-bit pixels need no padding.
      rowBytes = (std::size_t(w) + 3) & ~std::size_t(3);
   } else if (format == 4 && !alpha) {
      rowBytes = (std::size_t(w) * 2 + 3) & ~std::size_t(3);
   } else if (format == 5) {
      rowBytes = std::size_t(w) * 4;
   } else {
      error = what + ": pixel format " + std::to_string(format) + " not supported";
      return false;
   }
   expected = tableBytes + rowBytes * std::size_t(h);
   const std::size_t pixelBytes = std::size_t(w) * std::size_t(h) * (alpha ? 4 : 3);
   // The limit is on decoded pixels summed over the movie, so many moderate bitmaps are caught as
   // well as one huge one.
   if (m_bitmap_bytes + pixelBytes > limits::max_bitmap_bytes) {
      error = what + ": the movie's bitmaps exceed " + std::to_string(limits::max_bitmap_bytes >> 20) + " MB";
      return false;
   }
   if (std::uint64_t(expected) > std::uint64_t(r.remaining()) * 1040u + 4096u) {
      error = what + ": " + std::to_string(expected) + " bytes of pixels cannot come from " +
              std::to_string(r.remaining()) + " packed bytes";
      return false;
   }
   std::vector<std::uint8_t> raw(expected);
   if (!inflate_exact(r.here(), r.remaining(), raw.data(), raw.size())) {
      error = what + ": pixel data does not inflate to " + std::to_string(expected) + " bytes";
      return false;
   }
   auto def = std::make_unique<bitmap_def>();
   image& im = def->img;
   im.kind = alpha ? image::RGBA : image::RGB;
   im.width = w;
   im.height = h;
   // Unlike the packed rows, the image has no padding, so the source and target offsets are worked
   // out separately.
   im.pitch = w * image::bytes_per_pixel(im.kind);
   im.data.resize(std::size_t(im.pitch) * std::size_t(h));
   auto put = [&](int x, int y, std::uint8_t cr, std::uint8_t cg, std::uint8_t cb, std::uint8_t ca) {
      std::uint8_t* p = im.data.data() + std::size_t(y) * std::size_t(im.pitch) +
                        std::size_t(x) * std::size_t(image::bytes_per_pixel(im.kind));
      // Alpha 0 is left out to avoid dividing by zero, and 255 needs no change. Red 64 at alpha
      // 128 becomes 64 * 255 / 128 = 127; the cap covers colours stored larger than their alpha.
      if (alpha && ca > 0 && ca < 255) {
         // Stored premultiplied; the handler blends straight alpha.
         cr = std::uint8_t(std::min(255, cr * 255 / ca));
         cg = std::uint8_t(std::min(255, cg * 255 / ca));
         cb = std::uint8_t(std::min(255, cb * 255 / ca));
      }
      p[0] = cr;
      p[1] = cg;
      p[2] = cb;
      if (alpha)
         p[3] = ca;
   };
   for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = raw.data() + tableBytes + std::size_t(y) * rowBytes;
      for (int x = 0; x < w; ++x) {
         if (format == 3) {
            const int i = row[x];
            // The pixels lie directly behind the table, so an index past its end would take pixel
            // bytes for a colour. Such a pixel turns black, and transparent where the bitmap has
            // alpha.
            if (i >= colors) {
               put(x, y, 0, 0, 0, alpha ? 0 : 255);
               continue;
            }
            const std::uint8_t* c = raw.data() + std::size_t(i) * (alpha ? 4 : 3);
            put(x, y, c[0], c[1], c[2], alpha ? c[3] : 255);
         } else if (format == 4) {
            // Big-endian, 5 bits a channel under one unused bit. The channels are scaled so that
            // 31 gives 255; 16 gives 16 * 255 / 31 = 131.
            const unsigned v = (unsigned(row[x * 2]) << 8) | row[x * 2 + 1];
            put(x, y, std::uint8_t(((v >> 10) & 31) * 255 / 31), std::uint8_t(((v >> 5) & 31) * 255 / 31),
                std::uint8_t((v & 31) * 255 / 31), 255);
         } else {
            const std::uint8_t* p = row + x * 4;
            // The first byte of a pixel is its alpha; in a bitmap without alpha it is ignored.
            put(x, y, p[1], p[2], p[3], alpha ? p[0] : 255);
         }
      }
   }
   m_bitmap_bytes += pixelBytes;
   def->index = int(m_bitmaps.size());
   bitmap_def* raw_def = def.get();
   // m_bitmaps holds plain pointers to definitions owned by m_characters. For a repeated id
   // add_character destroys def, so it must not be listed, and index stays equal to the position
   // in the list for those that are.
   if (m_characters.count(id))
      return add_character(id, std::move(def), error);
   m_bitmaps.push_back(raw_def);
   return add_character(id, std::move(def), error);
}

// Reads the glyph shapes and the character code of each glyph. The layout data that may follow the
// code table is left unread.
bool movie_def_impl::read_font(BitReader& r, int code, std::string& error)
{
   const int id = r.u16();
   const std::uint8_t flags = r.u8();
   r.u8(); // language
   auto font = std::make_unique<font_def>();
   font->font3 = code == 75;
   font->name = r.pstring();
   const int count = r.u16();
   if (!r.ok())
      return false;
   const bool wideOffsets = flags & 0x08;
   const bool wideCodes = flags & 0x04;
   const std::size_t tableStart = r.position();
   const std::size_t offsetBytes = wideOffsets ? 4 : 2;
   if (std::size_t(count) * offsetBytes > r.remaining()) {
      error = "font " + std::to_string(id) + ": " + std::to_string(count) + " glyph offsets run past the tag";
      return false;
   }
   // One more than the glyph count: the extra entry is the offset of the code table, which also
   // marks the end of the last glyph. A font without glyphs has neither.
   std::vector<std::uint32_t> offsets(std::size_t(count) + 1);
   for (int g = 0; g < count; ++g)
      offsets[std::size_t(g)] = wideOffsets ? r.u32() : r.u16();
   if (count > 0)
      offsets[std::size_t(count)] = wideOffsets ? r.u32() : r.u16();
   if (!r.ok())
      return false;
   const std::size_t tagSize = r.size();
   for (int g = 0; g < count; ++g) {
      const std::size_t start = tableStart + offsets[std::size_t(g)];
      const std::size_t end = tableStart + offsets[std::size_t(g) + 1];
      // Comparing each offset with the next forces the glyphs to ascend without overlap, so all of
      // them together read no more bytes than the tag holds.
      if (start > end || end > tagSize) {
         error = "font " + std::to_string(id) + ": glyph " + std::to_string(g) + " lies outside the tag";
         return false;
      }
      // here() - position() is the first byte of the tag. Offsets count from the start of the
      // offset table; with two glyphs and 16-bit offsets the table is 6 bytes long, so the first
      // glyph can start at offset 6.
      BitReader gr(r.here() - r.position() + start, end - start);
      auto glyph = std::make_unique<shape_def>();
      fill_style fs;
      // Glyph records bring no style table of their own, so one default fill is supplied for their
      // edges to refer to.
      glyph->fills.push_back(fs);
      if (!read_shape_records(gr, 1, false, *glyph, error)) {
         error = "font " + std::to_string(id) + ": glyph " + std::to_string(g) + ": " + error;
         return false;
      }
      font->glyphs.push_back(std::move(glyph));
   }
   if (count > 0) {
      r.seek(tableStart + offsets[std::size_t(count)]);
      for (int g = 0; g < count; ++g)
         font->codes.push_back(wideCodes ? r.u16() : r.u8());
      if (!r.ok()) {
         error = "font " + std::to_string(id) + ": code table runs past the tag";
         return false;
      }
   }
   return add_character(id, std::move(font), error);
}

// Reads runs of glyphs in which each record may change font, colour, position or height and
// inherits whatever it does not state.
bool movie_def_impl::read_text(BitReader& r, int code, std::string& error)
{
   const int id = r.u16();
   auto text = std::make_unique<text_def>();
   text->bounds = r.read_rect();
   text->m = r.read_matrix();
   const int glyphBits = r.u8();
   const int advanceBits = r.u8();
   if (!r.ok())
      return false;
   if (glyphBits > 32 || advanceBits > 32) {
      error = "text " + std::to_string(id) + ": glyph field widths out of range";
      return false;
   }
   text_record style;
   float x = 0;
   std::size_t glyphTotal = 0;
   bool first = true;
   for (;;) {
      const std::uint8_t head = r.u8();
      if (!r.ok())
         return false;
      if (head == 0)
         break;
      // Starts from the previous record's settings but not from its glyphs. The fields below
      // follow the order in the file, which is why the height is read apart from the font id
      // although one flag announces both.
      text_record rec = style;
      rec.glyphs.clear();
      if (head & 0x08)
         rec.font_id = r.u16();
      if (head & 0x04)
         rec.color = code == 33 ? r.read_rgba() : r.read_rgb();
      if (head & 0x01)
         x = float(r.s16());
      if (head & 0x02)
         rec.y = float(r.s16());
      if (head & 0x08)
         rec.height = float(r.u16());
      const int n = r.u8();
      // Field widths may be 0, and such glyphs take up no data, so the size of the tag does not
      // bound their number. This total does.
      glyphTotal += std::size_t(n);
      if (glyphTotal > limits::max_text_glyphs) {
         error = "text " + std::to_string(id) + ": more than " + std::to_string(limits::max_text_glyphs) + " glyphs";
         return false;
      }
      for (int i = 0; i < n; ++i) {
         text_glyph g;
         g.index = r.ubits(glyphBits);
         // A glyph is placed before its advance is added: from x = 100, advances of 40 and 60
         // place glyphs at 100 and 140. The next record continues at 200 unless it sets its own x.
         g.x = x;
         x += float(r.sbits(advanceBits));
         rec.glyphs.push_back(g);
      }
      // Glyph fields are bit-packed, but the next record starts on a whole byte.
      r.align();
      if (!r.ok())
         return false;
      // The first record has nothing to inherit a font from; later ones may omit it.
      if (first && !(head & 0x08)) {
         error = "text " + std::to_string(id) + ": first record names no font";
         return false;
      }
      first = false;
      style = rec;
      text->records.push_back(std::move(rec));
   }
   return add_character(id, std::move(text), error);
}

// Reads the characters shown for the button's states, ended by a zero byte, and then the action
// records, which are found through an offset and not by reading on.
bool movie_def_impl::read_button2(BitReader& r, std::string& error)
{
   const int id = r.u16();
   auto button = std::make_unique<button_def>();
   button->menu = r.u8() & 0x01;
   const std::size_t offsetPos = r.position();
   const int actionOffset = r.u16();
   for (;;) {
      const std::uint8_t flags = r.u8();
      if (!r.ok())
         return false;
      if (flags == 0)
         break;
      button_record rec;
      rec.states = flags & 0x0F;
      rec.character_id = r.u16();
      rec.depth = r.u16();
      rec.m = r.read_matrix();
      rec.cx = r.read_cxform(true);
      // The length of a filter list is not known without parsing it, so the next record could not
      // be found and the load fails.
      if (flags & 0x10) {
         error = "button " + std::to_string(id) + ": filter lists not supported";
         return false;
      }
      // The blend mode is not used, but its byte must be passed to reach the next record.
      if (flags & 0x20)
         r.u8();
      if (!r.ok())
         return false;
      button->records.push_back(rec);
   }
   if (actionOffset != 0) {
      // The offset counts from its own field and not from the start of the tag; 0 means that there
      // are no actions.
      std::size_t pos = offsetPos + std::size_t(actionOffset);
      for (int guard = 0; guard < 4096; ++guard) {
         r.seek(pos);
         const int size = r.u16();
         const std::uint16_t conditions = r.u16();
         if (!r.ok()) {
            error = "button " + std::to_string(id) + ": action record runs past the tag";
            return false;
         }
         // The size includes its own 2 bytes and the 2 of the conditions, so 20 leaves 16 bytes of
         // code. A size of 0 marks the last record, whose code fills the rest of the tag.
         const std::size_t codeBytes = size == 0 ? r.remaining() : std::size_t(size) >= 4 ? std::size_t(size) - 4 : 0;
         if (codeBytes > r.remaining()) {
            error = "button " + std::to_string(id) + ": action record runs past the tag";
            return false;
         }
         button_action a;
         a.conditions = conditions;
         a.code = std::make_shared<const std::vector<std::uint8_t>>(r.here(), r.here() + codeBytes);
         button->actions.push_back(std::move(a));
         // A size below 4 cannot lead past its own record header, so the walk ends there. Larger
         // ones move pos forward, and the records do not overlap.
         if (size == 0 || size < 4)
            break;
         pos += std::size_t(size);
      }
   }
   return add_character(id, std::move(button), error);
}

// Brings uncompressed sound of either width to 16-bit samples and keeps MP3 data as it is. For
// other formats the sound stays defined under its id but holds no data.
bool movie_def_impl::read_sound(BitReader& r, std::string& error)
{
   const int id = r.u16();
   const int format = int(r.ubits(4));
   const int rateCode = int(r.ubits(2));
   const bool sixteen = r.flag();
   const bool stereo = r.flag();
   const std::uint32_t samples = r.u32();
   if (!r.ok())
      return false;
   static constexpr int kRates[] = {5512, 11025, 22050, 44100};
   auto sound = std::make_unique<sound_def>();
   sound->rate = kRates[rateCode];
   sound->stereo = stereo;
   const std::size_t channels = stereo ? 2 : 1;
   if (format == 0 || format == 3) {
      const std::size_t frameBytes = channels * (sixteen ? 2 : 1);
      const std::size_t frames = r.remaining() / frameBytes;
      // The stated count is trusted only as far as the data goes, so the loop below cannot run
      // past the tag. A sample here is one per channel: 400 bytes of 16-bit stereo make 100.
      sound->sample_count = int(std::min<std::size_t>(frames, samples));
      sound->format = sound_handler::FORMAT_NATIVE16;
      const std::size_t values = std::size_t(sound->sample_count) * channels;
      sound->data.resize(values * 2);
      for (std::size_t i = 0; i < values; ++i) {
         // Samples of 8 bits are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
         // becomes 32512. The result is stored low byte first.
         std::int16_t v;
         if (sixteen)
            v = r.s16();
         else
            v = std::int16_t((int(r.u8()) - 128) * 256);
         sound->data[i * 2] = std::uint8_t(v & 0xFF);
         sound->data[i * 2 + 1] = std::uint8_t((std::uint16_t(v) >> 8) & 0xFF);
      }
   } else if (format == 2) {
      // Comes before the MP3 frames and must be skipped, so that data begins with the first frame.
      r.u16(); // seek samples
      sound->format = sound_handler::FORMAT_MP3;
      // The count is stored as an int, so a 32-bit value above its range is capped instead of
      // turning negative.
      sound->sample_count = int(std::min<std::uint32_t>(samples, 0x7FFFFFFF));
      sound->data.assign(r.here(), r.here() + r.remaining());
   } else {
      warn_once("sound format " + std::to_string(format),
                "sound format " + std::to_string(format) + " not supported; sound " + std::to_string(id) + " stays silent");
      sound->format = sound_handler::FORMAT_ADPCM;
   }
   if (!r.ok()) {
      error = "sound " + std::to_string(id) + " truncated";
      return false;
   }
   return add_character(id, std::move(sound), error);
}

// Creates the handler's bitmap at the first call and returns the same one afterwards. Without a
// render handler, or when the handler yields null, nothing is stored and the next call tries
// again.
bitmap_info* bitmap_def::get_info()
{
   if (!info) {
      render_handler* rh = get_render_handler();
      if (!rh)
         return nullptr;
      info.reset(img.kind == image::RGBA ? rh->create_bitmap_info_rgba(&img) : rh->create_bitmap_info_rgb(&img));
   }
   return info.get();
}

} // namespace gameswf
