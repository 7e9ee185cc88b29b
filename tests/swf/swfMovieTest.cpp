// The movie reader, the display it drives, the precompute step and the cache files.

#include "swfTestSupport.h"

#include "core/fileStream.h"
#include "dgl/device/deviceEvents.h"
#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"
#include "swf/swfFile.h"
#include "swf/swfMovieDef.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace SwfTest;
using gameswf::smart_ptr;

namespace {

// The render handler is set as a plain pointer to this fixture's own recorder. GoogleTest makes a
// new fixture for each test, so recorded calls, lists and images don't carry over from one test to
// the next.
class SwfMovie : public ::testing::Test {
protected:
   void SetUp() override
   {
      resetFiles();
      registerEventCallbacks();
      gameswf::set_render_handler(&render);
      gameswf::set_sound_handler(nullptr);
   }
   // Runs before the fixture is destroyed, so the global handler pointer doesn't outlive the
   // recorder it points to.
   void TearDown() override { gameswf::set_render_handler(nullptr); }
   RecordingRender render;
};

// Two frame lines give the frame count of 2 that MovieInformation expects. The damage test reuses
// the same text as its intact movie.
const char* kSquare = "movie 320 200 12\nbackground 24 32 48\nshape 1\n  fill 200 60 40\n  rect 10 10 60 60\nend\n"
                      "place 1 1\nframe\nframe\n";

TEST_F(SwfMovie, MovieInformation)
{
   build("plain.swf", kSquare);
   build("packed.swf", kSquare, true);
   // The PNG signature and the start of its first chunk: a file that exists but is not a movie
   // must give the same all-zero information as a missing one.
   files()["picture.png"] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
   struct Case {
      const char* path;
      int version, width, height, frames;
      bool compressed;
   };
   const Case cases[] = {
      {"plain.swf", 8, 320, 200, 2, false},
      {"packed.swf", 8, 320, 200, 2, true},
      {"picture.png", 0, 0, 0, 0, false},
      {"missing.swf", 0, 0, 0, 0, false},
   };
   for (const Case& c : cases) {
      const gameswf::movie_info info = gameswf::get_movie_info(c.path);
      EXPECT_EQ(info.version, c.version) << c.path;
      EXPECT_EQ(info.width, c.width) << c.path;
      EXPECT_EQ(info.height, c.height) << c.path;
      EXPECT_EQ(info.frame_count, c.frames) << c.path;
      EXPECT_EQ(info.compressed, c.compressed) << c.path;
      // Version 0 marks a file that gave no information, so the frame rate is compared just for
      // the two real movies.
      if (c.version) {
         EXPECT_FLOAT_EQ(info.frame_rate, 12.0f) << c.path;
      }
   }
}

TEST_F(SwfMovie, DisplayDrawsBackgroundMeshesAndLines)
{
   build("m.swf", "movie 100 50 12\nbackground 24 32 48\nshape 1\n  fill 200 60 40\n  line 60 230 220 170\n"
                  "  rect 10 10 60 40\nend\nplace 1 1 at 5 0\nframe\n");
   auto def = gameswf::create_movie("m.swf");
   ASSERT_TRUE(def);
   smart_ptr<gameswf::movie_interface> m(def->create_instance());
   // Half alpha reaches the handler as 127: 0.5 x 255 = 127.5, with the fraction dropped.
   m->set_background_alpha(0.5f);
   m->display();
   EXPECT_EQ(render.bounds.x_min, 0);
   // Bounds are in twips, 20 to the pixel: 100 px wide gives 2000 and 50 px high gives 1000.
   EXPECT_EQ(render.bounds.x_max, 2000);
   EXPECT_EQ(render.bounds.y_min, 0);
   EXPECT_EQ(render.bounds.y_max, 1000);
   // The fill's mesh comes before the outline, so the line is drawn on top of it. A closed
   // rectangle takes five line points, the first corner being repeated at the end.
   EXPECT_EQ(render.calls, (std::vector<std::string>{"begin 24 32 48 127", "fill 200 60 40", "list",
                                                     "linecolor 230 220 170", "width 60", "line 5", "end"}));
   EXPECT_EQ(render.triangles, 2);
   EXPECT_FLOAT_EQ(render.lastMatrix.m[0][2], 100.0f); // placed 5 px right, in twips
   // The two triangles cover the rectangle (in twips): their area is 50 x 30 px.
   ASSERT_EQ(render.lists.size(), 1u);
   // Six floats make one triangle (x0 y0 x1 y1 x2 y2). Half the absolute cross product of two
   // edges is its area, so the sum doesn't depend on winding or on which diagonal the tessellator
   // picks.
   const auto& t = render.lists[0];
   double area = 0;
   for (std::size_t i = 0; i + 6 <= t.size(); i += 6)
      area += std::abs((t[i + 2] - t[i]) * (t[i + 5] - t[i + 1]) - (t[i + 4] - t[i]) * (t[i + 3] - t[i + 1])) / 2;
   EXPECT_NEAR(area, 1000.0 * 600.0, 1.0);
}

TEST_F(SwfMovie, MasksAndColourTransforms)
{
   // The mask sits at depth 1 and clips up to depth 2. The first rectangle is therefore drawn
   // inside it, while the one at depth 3 must come after "mask off".
   build("m.swf", R"(movie 200 200 12
shape 1
  fill 255 255 255
  circle 100 100 50
end
shape 2
  fill 10 20 30
  rect 0 0 200 200
end
place 1 1 clip 2
place 2 2
place 3 2 cx 1 1 1 1 128 0 0 0
frame
)");
   auto def = gameswf::create_movie("m.swf");
   smart_ptr<gameswf::movie_interface> m(def->create_instance());
   m->display();
   // With no background line the movie begins on opaque white. The placement with the cx still
   // records its fill as the shape's own 10 20 30.
   const std::vector<std::string> want = {"begin 255 255 255 255", "mask begin", "fill 255 255 255", "list", "mask end",
                                          "fill 10 20 30", "list", "mask off", "fill 10 20 30", "list", "end"};
   EXPECT_EQ(render.calls, want);
}

TEST_F(SwfMovie, TextAndBitmaps)
{
   TestSupport::TempFolder folder("mw_swf");
   // The four pixels are filled as one run of 12 bytes, three to a pixel, with equal colours on
   // the diagonals.
   GBitmap checker(2, 2, false, GBitmap::RGB);
   std::uint8_t* px = checker.getBits();
   const std::uint8_t colours[4][3] = {{200, 60, 40}, {240, 200, 80}, {240, 200, 80}, {200, 60, 40}};
   for (int i = 0; i < 4; ++i)
      std::copy(colours[i], colours[i] + 3, px + i * 3);
   FileStream out;
   ASSERT_TRUE(out.open((folder / "checker.png").c_str(), File::Write));
   ASSERT_TRUE(checker.writePng(out));
   // Closed before the build, which reads the picture back from this folder and needs the whole
   // file.
   out.close();
   build("m.swf", R"(movie 200 200 12
bitmap 1 checker.png
shape 2
  fill bitmap 1 clip 0 0 50
  rect 0 0 100 100
end
font 3 DejaVuSans.ttf
text 4 3 24 230 220 170 "Hi"
place 1 2
place 2 4 at 10 100
frame
)", false, folder.str());
   auto def = gameswf::create_movie("m.swf");
   ASSERT_TRUE(def);
   EXPECT_EQ(def->get_bitmap_info_count(), 1);
   smart_ptr<gameswf::movie_interface> m(def->create_instance());
   m->display();
   // Stops the test here if too little was drawn, because the checks below index the calls
   // directly.
   ASSERT_GE(render.calls.size(), 5u);
   // The bitmap record is made at its first use, so it comes after "begin" and just ahead of the
   // fill that needs it. The shape's "list" is call 3, which puts the text colour at call 4.
   EXPECT_EQ(render.calls[1], "bitmap rgb");
   EXPECT_EQ(render.calls[2], "fill bitmap clamp");
   EXPECT_EQ(render.calls[4], "fill 230 220 170");
   // Two glyphs, each at least one mesh.
   EXPECT_GE(std::count(render.calls.begin(), render.calls.end(), "list"), 3);
   // The argument is an index from 0 and not the character id: the bitmap has id 1 but is found at
   // 0, and index 1 is past the end and gives null.
   EXPECT_NE(def->get_bitmap_info(0), nullptr);
   EXPECT_EQ(def->get_bitmap_info(1), nullptr);
}

TEST_F(SwfMovie, DefineFont3GlyphsDrawAtTheSameSize)
{
   // The same letter is drawn from both kinds of font. Font3 glyph coordinates are 20 times finer,
   // so its matrix must be 20 times smaller for the size on screen to stay equal.
   std::vector<std::vector<float>> lists[2];
   float scale[2] = {};
   for (int k = 0; k < 2; ++k) {
      // Both rounds share one recorder. Without this the second round would also hold the first
      // round's mesh and fail the size check of 1.
      render.lists.clear();
      build("f.swf", std::string("movie 200 100 12\nfont 1 DejaVuSans.ttf") + (k ? " font3" : "") +
                         "\ntext 2 1 40 0 0 0 \"L\"\nplace 1 2 at 10 60\nframe\n");
      auto def = gameswf::create_movie("f.swf");
      ASSERT_TRUE(def);
      smart_ptr<gameswf::movie_interface> m(def->create_instance());
      m->display();
      lists[k] = render.lists;
      scale[k] = render.lastMatrix.m[0][0];
   }
   ASSERT_EQ(lists[0].size(), 1u);
   ASSERT_EQ(lists[1].size(), 1u);
   ASSERT_EQ(lists[0][0].size(), lists[1][0].size());
   // Comparing value by value needs the same triangles in the same order from both fonts, not just
   // the same outline.
   for (std::size_t i = 0; i < lists[0][0].size(); ++i)
      EXPECT_FLOAT_EQ(lists[0][0][i] * 20.0f, lists[1][0][i]);
   EXPECT_FLOAT_EQ(scale[0], scale[1] * 20.0f);
   EXPECT_FLOAT_EQ(scale[0], 800.0f / 1024.0f); // 40 px = 800 twips per em
}

TEST_F(SwfMovie, LosslessBitmapFormats)
{
   // A 2 x 1 colour-mapped bitmap (red, green) and a 1 x 1 premultiplied one of alpha 128.
   build("m.swf", "movie 100 100 12\n"
                  "tag 20 09 00 03 02 00 01 00 01 78 DA FB CF C0 C0 F0 9F 81 81 91 81 01 00 0F FD 02 00\n"
                  "tag 36 0A 00 05 01 00 01 00 78 DA 6B 70 50 60 00 00 03 04 00 E1\n"
                  "shape 1\n  fill bitmap 9 repeat 0 0\n  rect 0 0 10 10\nend\n"
                  "shape 2\n  fill bitmap 10 clip 0 0\n  rect 0 0 10 10\nend\n"
                  "place 1 1\nplace 2 2\nframe\n");
   auto def = gameswf::create_movie("m.swf");
   ASSERT_TRUE(def);
   EXPECT_EQ(def->get_bitmap_info_count(), 2);
   smart_ptr<gameswf::movie_interface> m(def->create_instance());
   m->display();
   // The images are in drawing order, depth 1 before depth 2, so index 0 is the colour-mapped
   // bitmap.
   ASSERT_EQ(render.images.size(), 2u);
   const gameswf::image& mapped = render.images[0];
   EXPECT_EQ(mapped.kind, gameswf::image::RGB);
   EXPECT_EQ(mapped.width, 2);
   // The palette is resolved on loading: the handler gets three bytes per pixel, red then green,
   // and no indices.
   EXPECT_EQ(std::vector<int>(mapped.data.begin(), mapped.data.end()), (std::vector<int>{255, 0, 0, 0, 255, 0}));
   const gameswf::image& alpha = render.images[1];
   EXPECT_EQ(alpha.kind, gameswf::image::RGBA);
   // Alpha is the last of the four bytes.
   EXPECT_EQ(std::vector<int>(alpha.data.begin(), alpha.data.end()), (std::vector<int>{127, 63, 0, 128}));
   EXPECT_NE(std::find(render.calls.begin(), render.calls.end(), "fill bitmap repeat"), render.calls.end());
}

TEST_F(SwfMovie, UnsupportedTagsAreSkippedWithOneWarning)
{
   // The capture has to exist before the load, since the warnings are given while the tags are
   // read.
   TestSupport::ConsoleCapture console;
   // Tag 46 comes twice and must warn once; tag 60 shows that a different tag still gets a warning
   // of its own.
   build("ui/menu.swf", "movie 100 100 12\ntag 46 01 00\ntag 46 02 00\ntag 60 03 00\nframe\n");
   auto def = gameswf::create_movie("ui/menu.swf");
   ASSERT_TRUE(def);
   const auto warnings = console.texts(Con::Warning);
   EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "SWF: ui/menu.swf: tag DefineMorphShape (46) not supported; skipped"), 1);
   EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "SWF: ui/menu.swf: tag DefineVideoStream (60) not supported; skipped"), 1);
}

TEST_F(SwfMovie, DamagedMoviesFailWithOneErrorAndTheNextLoadWorks)
{
   const auto good = build("good.swf", kSquare);
   struct Case {
      const char* name;
      std::vector<std::uint8_t> bytes;
      const char* error;
      bool headerFault = false; // movie information fails too
   };
   auto truncated = good;
   truncated.resize(truncated.size() - 20);
   // Bytes 4 to 7 hold the file length, low byte first. Setting byte 5 to 0 works as long as the
   // cut file is shorter than 256 bytes.
   truncated[4] = std::uint8_t(truncated.size()); // a header that agrees with the cut file
   truncated[5] = 0;
   auto longTag = good;
   // The first tag after the header (FileAttributes) claims a long length.
   const std::size_t rectBits = 5 + 4 * (good[8] >> 3);
   // The header is 8 fixed bytes, a bit-packed rectangle rounded up to whole bytes, then 2 bytes
   // each for frame rate and frame count. With 14-bit fields the rectangle takes 5 + 56 = 61 bits,
   // or 8 bytes, and the tags begin at byte 20.
   const std::size_t headerBytes = 8 + (rectBits + 7) / 8 + 4;
   // Low six bits all set mean that a 32-bit length follows. The bytes FF FF FF 00 make it
   // 16777215, far past the end of this small file.
   longTag[headerBytes] = 0x3F;
   longTag[headerBytes + 1] = 0x11;
   longTag[headerBytes + 2] = 0xFF;
   longTag[headerBytes + 3] = 0xFF;
   longTag[headerBytes + 4] = 0xFF;
   longTag[headerBytes + 5] = 0x00;
   auto zws = good;
   zws[0] = 'Z';
   auto version = good;
   version[3] = 11;
   auto packed = build("packed.swf", kSquare, true);
   packed[4] = 0xFF; // states a larger inflated size than the body holds
   auto liar = build("liar.swf", kSquare, true);
   // Byte 7 is the top byte of the stated size, so 3 means 3 x 16 MB. Deflate expands by roughly
   // 1000 to 1 at best, so the claim can be refused from the body's length alone.
   liar[7] = 3; // 48 MB from a body of a few hundred bytes
   std::vector<std::uint8_t> hugeBitmap(good.begin(), good.begin() + long(headerBytes));
   // The stated length of 9 matches the nine bytes after it, so the picture size is what fails
   // here and not the tag length.
   for (int b : {0x3F, 0x05, 9, 0, 0, 0, 1, 0, 5, 0x88, 0x13, 0x88, 0x13, 0x78, 0x9C}) // 5000 x 5000
      hugeBitmap.push_back(std::uint8_t(b));
   // Rows without the last field have a readable header: movie information still works for them
   // although the movie itself doesn't load.
   const Case cases[] = {
      {"trunc.swf", truncated, "runs past the end"},
      {"long.swf", longTag, "runs past the end"},
      {"zws.swf", zws, "\"ZWS\") movies are not supported", true},
      {"v11.swf", version, "version 11 not supported", true},
      {"packed.swf", packed, "does not inflate"},
      {"huge.swf", hugeBitmap, "out of range (1 to 4096)"},
      {"as3.swf", build("as3.swf", "movie 100 100 12\ntag 82 00 00 00 00\nframe\n"), "ActionScript 3 movies are not supported"},
      {"short.swf", {'F', 'W', 'S'}, "shorter than its header", true},
      {"liar.swf", liar, "larger than the compressed body can hold"},
   };
   for (const Case& c : cases) {
      // Replaces whatever build() stored under the same name, as for packed.swf and liar.swf, with
      // the damaged bytes.
      files()[c.name] = c.bytes;
      // A new capture for each row, so the count of one error covers this load alone.
      TestSupport::ConsoleCapture console;
      EXPECT_FALSE(gameswf::create_movie(c.name)) << c.name;
      const auto errors = console.texts(Con::Error);
      ASSERT_EQ(errors.size(), 1u) << c.name;
      // rfind from position 0 is a "starts with" test: the message must open with the name of the
      // movie.
      EXPECT_EQ(errors[0].rfind(std::string("SWF: ") + c.name + ": ", 0), 0u) << errors[0];
      EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
      EXPECT_EQ(gameswf::get_movie_info(c.name).version == 0, c.headerFault) << c.name;
      // An intact movie is loaded after each failure to show that nothing from the failed load is
      // left behind.
      EXPECT_TRUE(gameswf::create_movie("good.swf")) << c.name;
   }
}

// Returns a copy of the bytes, because the memory stream ends with this function. The check is an
// EXPECT since ASSERT can't be used in a function that returns a value.
std::vector<std::uint8_t> writeCache(gameswf::movie_definition& def)
{
   MemStream mem;
   gameswf::stream_file out(&mem, nullptr);
   EXPECT_TRUE(def.output_cached_data(&out, true));
   return {mem.data(), mem.data() + mem.getStreamSize()};
}

TEST_F(SwfMovie, CacheDrawsTheSameMeshesUntessellated)
{
   const char* movie = "movie 200 200 12\nshape 1\n  fill 1 2 3\n  circle 100 100 50\nend\n"
                       "shape 2\n  fill 4 5 6\n  poly 0 0 50 0 25 40\nend\nplace 1 1\nframe\nplace 2 2\nframe\n";
   build("m.swf", movie);
   auto first = gameswf::create_movie("m.swf");
   // Plays the movie through without an instance from the test. The second shape appears on frame
   // 1, so a count of 2 shows that the run got past frame 0.
   first->precompute_cached_data();
   auto* firstImpl = static_cast<gameswf::movie_def_impl*>(first.get());
   EXPECT_EQ(firstImpl->tessellation_count(), 2);
   const auto cache = writeCache(*first);
   ASSERT_GT(cache.size(), 16u);
   EXPECT_EQ(cache[3], 8); // the version byte
   files()["m.swf.csh"] = cache;

   smart_ptr<gameswf::movie_interface> a(first->create_instance());
   // Frame 1 holds both shapes, so a single display draws both meshes.
   a->goto_frame(1, true, gameswf::STOP);
   a->display();
   const auto drawn = render.lists;

   render.lists.clear();
   auto cached = gameswf::create_movie("m.swf", "m.swf.csh");
   smart_ptr<gameswf::movie_interface> b(cached->create_instance());
   b->goto_frame(1, true, gameswf::STOP);
   b->display();
   // An exact comparison of floats: the coordinates must come back from the cache unchanged, not
   // merely close.
   EXPECT_EQ(render.lists, drawn);
   // Zero after drawing both shapes means that their meshes came from the cache.
   EXPECT_EQ(static_cast<gameswf::movie_def_impl*>(cached.get())->tessellation_count(), 0);

   // A cache of other movie bytes, or a damaged one, is ignored with a warning.
   build("other.swf", "movie 200 200 12\nshape 1\n  fill 1 2 3\n  circle 100 100 40\nend\nplace 1 1\nframe\n");
   files()["other.swf.csh"] = cache;
   auto cut = cache;
   cut.resize(cut.size() - 5);
   files()["cut.csh"] = cut;
   for (const char* c : {"other.swf.csh", "cut.csh"}) {
      TestSupport::ConsoleCapture console;
      // The cut cache goes with its own movie and the whole cache with a different one, so each
      // round has a single reason to be refused.
      auto def = gameswf::create_movie(std::string(c) == "cut.csh" ? "m.swf" : "other.swf", c);
      ASSERT_TRUE(def) << c;
      EXPECT_TRUE(console.contains("cache ignored")) << c;
      // Nothing has been drawn yet. Loading tessellates no shapes, even when the cache is refused.
      EXPECT_EQ(static_cast<gameswf::movie_def_impl*>(def.get())->tessellation_count(), 0) << c;
   }
}

TEST_F(SwfMovie, PrecomputeStopsAtDoneKicksStoppedMoviesAndGivesUp)
{
   struct Case {
      const char* description;
      int tessellations;
      const char* warning;
   };
   // The tessellation count tells how far the run got: 1 means that just the first shape was
   // shown, 2 that the later one was reached. In the last row a frame lasts 1 / 0.02 = 50 s,
   // longer than 1200 advances cover.
   const Case cases[] = {
      // "_root.done" on frame 2: the shape of frame 4 is never shown.
      {"movie 100 100 12\nshape 1\n  fill 1 1 1\n  rect 0 0 5 5\nend\nshape 2\n  fill 2 2 2\n  rect 0 0 6 6\nend\n"
       "place 1 1\nframe 2\ndo set done \"true\"\nframe 2\nplace 2 2\nframe\n",
       1, nullptr},
      // A stop on frame 1 is kicked on to the end.
      {"movie 100 100 12\nshape 1\n  fill 1 1 1\n  rect 0 0 5 5\nend\nshape 2\n  fill 2 2 2\n  rect 0 0 6 6\nend\n"
       "place 1 1\nframe\ndo stop\nframe 2\nplace 2 2\nframe\n",
       2, nullptr},
      // A goto back to frame 0 is turned into a jump past the frame it came from.
      {"movie 100 100 12\nshape 1\n  fill 1 1 1\n  rect 0 0 5 5\nend\nshape 2\n  fill 2 2 2\n  rect 0 0 6 6\nend\n"
       "place 1 1\nframe 2\ndo goto 0\nframe\nplace 2 2\nframe\n",
       2, nullptr},
      // A movie slower than the advance limit holds on frame 0.
      {"movie 100 100 0.02\nshape 1\n  fill 1 1 1\n  rect 0 0 5 5\nend\nshape 2\n  fill 2 2 2\n  rect 0 0 6 6\nend\n"
       "place 1 1\nframe\nplace 2 2\nframe\n",
       1, "precompute stopped after 1200 advances"},
   };
   for (const Case& c : cases) {
      build("p.swf", c.description);
      TestSupport::ConsoleCapture console;
      auto def = gameswf::create_movie("p.swf");
      def->precompute_cached_data();
      EXPECT_EQ(static_cast<gameswf::movie_def_impl*>(def.get())->tessellation_count(), c.tessellations) << c.description;
      if (c.warning) {
         EXPECT_TRUE(console.contains(c.warning));
      }
      // Picks the loop-back row by its text, as it is the one row that must log a jump.
      if (std::string(c.description).find("goto 0") != std::string::npos) {
         EXPECT_NE(std::find(events().begin(), events().end(), "log loop back; jumping to frame 2\n"), events().end());
      }
      // The handlers come back afterwards.
      EXPECT_EQ(gameswf::get_render_handler(), &render);
   }
}

TEST_F(SwfMovie, BufferedMeshesFollowDeviceEvents)
{
   gameswf::movie_def_impl movie;
   gameswf::fill_style style;
   // Callbacks are counted against this starting value, so others already registered don't matter.
   const int before = getDeviceEventCallbackCount();
   {
      gameswf::flash_mesh mesh;
      mesh.fill = 1;
      // Two floats to a vertex: 129 vertices, just past the limit of 128.
      mesh.list.assign(129 * 2, 1.0f);
      // Below 128 vertices, or with the switch off, meshes draw from their coordinates.
      gameswf::displayFlashMesh(mesh, style, movie, 0);
      EXPECT_EQ(render.calls.back(), "list");
      mesh.use_vertex_buffer = true;
      render.calls.clear();
      gameswf::displayFlashMesh(mesh, style, movie, 0);
      gameswf::displayFlashMesh(mesh, style, movie, 0);
      // The first draw creates the buffer and the second one reuses it.
      EXPECT_EQ(render.calls, (std::vector<std::string>{"fill 255 255 255", "create buffer 129", "list buffer 1",
                                                        "fill 255 255 255", "list buffer 1"}));
      EXPECT_EQ(getDeviceEventCallbackCount(), before + 1);
      render.calls.clear();
      // The release gives up the buffer and the restore fills a new one from the mesh's
      // coordinates, so the list must be kept for as long as the buffer is in use.
      runDeviceReleaseCallbacks();
      runDeviceRestoreCallbacks();
      EXPECT_EQ(render.calls, (std::vector<std::string>{"destroy buffer 1", "create buffer 129"}));
      render.calls.clear();
      gameswf::destroyFlashMesh(mesh);
      // The restored buffer is number 2, so the mesh must have taken over the new handle.
      EXPECT_EQ(render.calls, (std::vector<std::string>{"destroy buffer 2"}));
      EXPECT_TRUE(mesh.list.empty());
      // The callback has to go with the buffer, or a later device event would still be sent for a
      // destroyed mesh.
      EXPECT_EQ(getDeviceEventCallbackCount(), before);
   }
}

} // namespace
