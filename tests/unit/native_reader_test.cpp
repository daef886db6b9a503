/*
 * Drives loadNativePart on small library texts written to a temporary folder, and checks the part
 * tree it builds. LAND, LINE, ARC and RECT records become typed shapes, GROUP headers give a name,
 * a comment and text settings, and malformed records or groups drop out. The fixture's element
 * helper wraps one record in a GROUP:P … ENDGR: part and returns its only child. It returns null
 * when the part is missing or has any other number of children, so every rejection check reads as
 * a null element.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "config/HostConfig.h"
#include "readers/native/NativeReader.h"
#include "TestUtil.h"

using namespace tarv;

namespace {

class NativeReaderTest : public ::testing::Test {
protected:
    // Runs before every test, so each test reads records under the default host configuration
    // whatever an earlier test changed.
    void SetUp() override { hostConfig().reset(); }
    // Loads part name out of a library whose part section holds body.
    std::unique_ptr<GroupShape> load(const std::string& body, const std::string& name = "P") {
        // The text is written after a [Libraries] line. The part is looked up by its header text,
        // so name must match everything after GROUP:, as in "P" for "GROUP:P" or "P,c" for
        // "GROUP:P,c".
        return loadNativePart(dir.write("lib.lib", "[Libraries]\n" + body), name);
    }
    // The single element of "GROUP:P" followed by record and ENDGR:.
    const Shape* element(const std::string& record) {
        // Stored in the fixture member so the returned raw pointer stays valid until the next
        // element or load call replaces part.
        part = load("GROUP:P\n" + record + "\nENDGR:\n");
        // A null part, or any child count other than one, yields null; the tests take that as the
        // sign that the record was rejected.
        if (!part || part->children.size() != 1) return nullptr;
        return part->children[0].get();
    }
    tarvtest::TempDir dir;
    std::unique_ptr<GroupShape> part;
};

// SQ= sets square to 1 and gives the size index when no AP= is present. With both (SQ=3,AP=4) the
// size is 4. An empty PN= leaves no pin name.
TEST_F(NativeReaderTest, LandRecords) {
    auto* l = static_cast<const LandShape*>(element("LAND:X=1,Y=2,AP=3,LE=1"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->kind, Land);
    EXPECT_EQ(l->x, 1);
    EXPECT_EQ(l->y, 2);
    EXPECT_EQ(l->sizeIndex, 3);
    EXPECT_EQ(l->layer, 1);
    EXPECT_EQ(l->square, 0);
    EXPECT_FALSE(l->pinName);
    l = static_cast<const LandShape*>(element("LAND:X=1,Y=2,SQ=3,LE=1"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->square, 1);
    EXPECT_EQ(l->sizeIndex, 3);
    l = static_cast<const LandShape*>(element("LAND:X=1,Y=2,SQ=3,AP=4,LE=1,NO=5,PN=A1"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->square, 1);
    EXPECT_EQ(l->sizeIndex, 4);
    EXPECT_EQ(l->pinNumber, 5);
    EXPECT_EQ(*l->pinName, "A1");
    l = static_cast<const LandShape*>(element("LAND:X=1,Y=2,AP=3,LE=1,NO=5,PN="));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->pinNumber, 5);
    EXPECT_FALSE(l->pinName);
    // -498.999 is accepted but then replaced by the later X=1e1, so exponent notation parses and x
    // ends up 10.
    l = static_cast<const LandShape*>(element("LAND:X=-498.999,Y=0,AP=0,LE=0,X=1e1"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->x, 10) << "a later item overrides an earlier one";
    EXPECT_FALSE(element("LAND: X=1,Y=2,AP=1,LE=1")) << "items are not trimmed: ' X=1' is no X";
    l = static_cast<const LandShape*>(element("LAND:X=1,Y=2,AP=1,LE=1,Z=4,APX=9"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->sizeIndex, 1) << "APX=9 is no aperture item";
}

// Each record must be rejected as a whole. The list covers a missing layer or aperture, aperture
// 256, layer -1, X=499 (where -498.999 passes), nan, inf and an overflowing 1e999, a missing YE,
// an arc radius of 0.001, an END of 361 or no END at all, a rectangle ANG of 180.5 or no DY, and
// an unknown record type.
TEST_F(NativeReaderTest, RejectedRecordsLeaveNoPart) {
    const char* bad[] = {
        "LAND:X=1,Y=2,AP=3",           // no layer
        "LAND:X=1,Y=2,AP=256,LE=1",    // size out of range
        "LAND:X=1,Y=2,AP=3,LE=-1",
        "LAND:X=499,Y=0,AP=3,LE=1",
        "LAND:X=nan,Y=0,AP=3,LE=1",    // not a number: absent
        "LAND:X=inf,Y=0,AP=3,LE=1",
        "LAND:X=1e999,Y=0,AP=3,LE=1",
        "LINE:XS=0,YS=0,XE=1,AP=1,LE=1",
        "LINE:X=0,XS=0,YS=0,XE=1,YE=1,LE=1",  // no aperture
        "ARC:X=0,Y=0,R=0.001,ST=0,END=90,AP=1,LE=1",
        "ARC:X=0,Y=0,R=1,ST=0,END=361,AP=1,LE=1",
        "ARC:X=0,Y=0,R=1,ST=0,AP=1,LE=1",
        "RECT:X=0,Y=0,DX=1,DY=1,ANG=180.5,LE=1",
        "RECT:X=0,Y=0,DX=1,ANG=0,LE=1",
        "OTHER:X=0",
    };
    // The record is streamed after a failed expectation so the surviving record names itself in
    // the output.
    for (const char* record : bad) EXPECT_FALSE(element(record)) << record;
}

// LINE stores XS/YS as x,y and XE/YE as x2,y2. The unknown XQ item is ignored, and SQ=5 both marks
// the line square and sets size 5.
TEST_F(NativeReaderTest, LineArcAndRectRecords) {
    auto* line = static_cast<const LineShape*>(element("LINE:XS=1,YS=2,XE=3,YE=4,SQ=5,LE=6,XQ=9"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->kind, Line);
    EXPECT_EQ(line->x, 1);
    EXPECT_EQ(line->y, 2);
    EXPECT_EQ(line->x2, 3);
    EXPECT_EQ(line->y2, 4);
    EXPECT_EQ(line->square, 1);
    EXPECT_EQ(line->sizeIndex, 5);

    // ST=90,END=0 comes back as start 0 and end pi/2, so the two angles are put in order and
    // converted from degrees to radians.
    auto* arc = static_cast<const ArcShape*>(element("ARC:X=1,Y=2,R=0.5,ST=90,END=0,AP=2,LE=3"));
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->startAngle, 0);
    EXPECT_EQ(arc->endAngle, 90 * kPi / 180);
    EXPECT_EQ(arc->radius, 0.5);
    EXPECT_EQ(arc->square, 0);
    // ST=-360 to END=0 spans exactly 360 degrees, the edge that END=361 in the rejected list goes
    // past.
    arc = static_cast<const ArcShape*>(element("ARC:X=0,Y=0,R=1,ST=-360,END=0,SQ=2,LE=3"));
    ASSERT_TRUE(arc) << "a full turn is accepted";
    EXPECT_EQ(arc->square, 0) << "arcs are never square";

    // With DX=1, DY=2 and ANG=-180 the expected result is width 2, height 1 and angle pi/2, not
    // the values as given. NO=3 sets a pin number on a rectangle as well.
    auto* rect = static_cast<const RectShape*>(element("RECT:X=1,Y=2,DX=1,DY=2,ANG=-180,LE=4,NO=3"));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->sizeIndex, 0);
    EXPECT_EQ(rect->width, 2);
    EXPECT_EQ(rect->height, 1);
    EXPECT_NEAR(rect->angle, kPi / 2, 1e-15);
    EXPECT_EQ(rect->pinNumber, 3);
    // ANG=180 is accepted where 180.5 is not, and an AP= item does not cause a rectangle to be
    // rejected.
    EXPECT_TRUE(element("RECT:X=1,Y=2,DX=1,DY=2,ANG=180,AP=7,LE=4"));
}

// The header text after GROUP: splits at its first comma into name and comment. A third field is
// dropped, a trailing comma gives an empty comment, and an empty name before a comma still counts
// as a name.
TEST_F(NativeReaderTest, GroupHeaders) {
    struct Case {
        const char* header;
        bool hasName;
        const char* name;
        bool hasComment;
        const char* comment;
    } cases[] = {
        {"GROUP:P", true, "P", false, ""},
        {"GROUP:P,", true, "P", true, ""},
        {"GROUP:P,chip,extra", true, "P", true, "chip"},
        {"GROUP:,c", true, "", true, "c"},
    };
    for (const Case& c : cases) {
        // c.header + 6 skips the six characters of "GROUP:", so the lookup name is the whole
        // header text, comment included.
        part = loadNativePart(dir.write("h.lib", std::string(c.header) + "\nLAND:X=0,Y=0,AP=0,LE=1\nENDGR:\n"),
                              std::string(c.header + 6));
        ASSERT_TRUE(part) << c.header;
        EXPECT_EQ(bool(part->name), c.hasName) << c.header;
        if (c.hasName) {
            EXPECT_EQ(*part->name, c.name);
        }
        EXPECT_EQ(bool(part->comment), c.hasComment) << c.header;
        if (c.hasComment) {
            EXPECT_EQ(*part->comment, c.comment);
        }
        EXPECT_FALSE(part->text);
    }
    // A bare "GROUP:" is found with an empty lookup name yet has neither name nor comment.
    part = loadNativePart(dir.write("n.lib", "GROUP:\nLAND:X=0,Y=0,AP=0,LE=1\nENDGR:\n"), "");
    ASSERT_TRUE(part);
    EXPECT_FALSE(part->name);
    EXPECT_FALSE(part->comment);
}

// The first nested header keeps its leading space in the name " TEXT" and reads X, Y, HI, PIT and
// ANG into text settings, with the angle in radians. The second, with HI=150, loses name, comment
// and text but keeps its LINE child. The third has no parameters, keeps name and comment, and gets
// no text.
TEST_F(NativeReaderTest, TextGroups) {
    part = load("GROUP:P\nGROUP: TEXT,ABC,X=1,Y=2,HI=1.5,PIT=1.2,ANG=90\nLINE:XS=0,YS=0,XE=1,YE=0,AP=0,LE=3\n"
                "ENDGR:\nGROUP: TEXT,DEF,X=1,HI=150,PIT=1\nLINE:XS=0,YS=0,XE=1,YE=0,AP=0,LE=3\nENDGR:\n"
                "GROUP: TEXT,GHI\nLINE:XS=0,YS=0,XE=1,YE=0,AP=0,LE=3\nENDGR:\nENDGR:\n");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 3u);
    auto* t = static_cast<const GroupShape*>(part->children[0].get());
    EXPECT_EQ(*t->name, " TEXT");
    EXPECT_EQ(*t->comment, "ABC");
    ASSERT_TRUE(t->text);
    EXPECT_EQ(t->text->x, 1);
    EXPECT_EQ(t->text->y, 2);
    EXPECT_EQ(t->text->pitch, 1.2);
    EXPECT_EQ(t->text->height, 1.5);
    EXPECT_EQ(t->text->angle, 90 * 3.141592653589793 / 180);
    auto* tooHigh = static_cast<const GroupShape*>(part->children[1].get());
    EXPECT_FALSE(tooHigh->name);
    EXPECT_FALSE(tooHigh->comment);
    EXPECT_FALSE(tooHigh->text);
    ASSERT_EQ(tooHigh->children.size(), 1u);
    auto* noParams = static_cast<const GroupShape*>(part->children[2].get());
    EXPECT_EQ(*noParams->name, " TEXT");
    EXPECT_EQ(*noParams->comment, "GHI");
    EXPECT_FALSE(noParams->text);
}

TEST_F(NativeReaderTest, EmptyGroupsAndStructure) {
    // Only unrecognised or invalid lines: no part.
    EXPECT_FALSE(load("GROUP:P\n  LAND:X=0,Y=0,AP=0,LE=1\nremark\nLAND:X=0\nENDGR:\n"));
    // A nested group without valid children disappears; the rest stays in order.
    part = load("GROUP:P\nLAND:X=1,Y=0,AP=0,LE=1\nGROUP:inner\nLAND:X=0\nENDGR:\nLAND:X=2,Y=0,AP=0,LE=1\nENDGR:\n");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 2u);
    // The second child is the outer LAND with X=2, so the inner group left no slot behind.
    EXPECT_EQ(static_cast<const LandShape*>(part->children[1].get())->x, 2);
    // ENDGR: with trailing text closes the group; later lines are not read.
    part = load("GROUP:P\nLAND:X=1,Y=0,AP=0,LE=1\nENDGR: done\nLAND:X=2,Y=0,AP=0,LE=1\n");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->children.size(), 1u);
}

// The inner GROUP:Q takes the only ENDGR:. The outer group then runs to end of file instead of
// failing, and holds the LAND and Q.
TEST_F(NativeReaderTest, MissingEndExtendsToTheEndOfTheFile) {
    part = load("GROUP:P\nLAND:X=1,Y=0,AP=0,LE=1\nGROUP:Q\nLAND:X=2,Y=0,AP=0,LE=1\nENDGR:\n");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 2u);
    EXPECT_EQ(part->children[1]->kind, Group);
    EXPECT_EQ(*static_cast<const GroupShape*>(part->children[1].get())->name, "Q");
}

// Each GROUP:g opens inside the one before and none is closed, so the reader must build 100000
// levels without recursing once per level. The walk follows the last child down and counts group
// levels.
TEST_F(NativeReaderTest, ThousandsOfUnclosedGroupsDoNotExhaustTheStack) {
    std::string body = "GROUP:P\n";
    for (int i = 0; i < 100000; ++i) body += "GROUP:g\nLAND:X=1,Y=0,AP=0,LE=1\n";
    part = load(body);
    ASSERT_TRUE(part);
    int depth = 0;
    const GroupShape* g = part.get();
    while (!g->children.empty() && g->children.back()->kind == Group) {
        g = static_cast<const GroupShape*>(g->children.back().get());
        ++depth;
    }
    EXPECT_EQ(depth, 100000);
}

// The first GROUP:P in the file wins even before the [Libraries] line, so x is 7 from the earlier
// block. An unknown name or a missing file gives null.
TEST_F(NativeReaderTest, FindsTheFirstMatchingHeaderAnywhere) {
    std::string lib = "GROUP:P\nLAND:X=7,Y=0,AP=0,LE=1\nENDGR:\n[Libraries]\nGROUP:P\nLAND:X=1,Y=0,AP=0,LE=1\nENDGR:\n";
    part = loadNativePart(dir.write("dup.lib", lib), "P");
    ASSERT_TRUE(part);
    EXPECT_EQ(static_cast<const LandShape*>(part->children[0].get())->x, 7);
    EXPECT_FALSE(loadNativePart(dir.write("x.lib", lib), "Q"));
    EXPECT_FALSE(loadNativePart(dir.path("missing.lib"), "P"));
    // CR LF line ends read like LF.
    part = loadNativePart(dir.write("crlf.lib", "[Libraries]\r\nGROUP:P,c\r\nLAND:X=1,Y=0,AP=0,LE=1,PN=A\r\nENDGR:\r\n"), "P,c");
    ASSERT_TRUE(part);
    EXPECT_EQ(*part->comment, "c");
    EXPECT_EQ(*static_cast<const LandShape*>(part->children[0].get())->pinName, "A");
}

// After the cut at 255 characters, the rest of the line starts inside the Z run and is not a
// record. Its trailing X=5 therefore never overrides X=1.
TEST_F(NativeReaderTest, LongLinesAreReadInPieces) {
    // A record cut at 255 characters: its continuation is a line of its own.
    std::string longRecord = "LAND:X=1,Y=2,AP=3,LE=1," + std::string(300, 'Z') + ",X=5";
    part = load("GROUP:P\n" + longRecord + "\nENDGR:\n");
    ASSERT_TRUE(part);
    EXPECT_EQ(static_cast<const LandShape*>(part->children[0].get())->x, 1);
    // A header longer than the list keeps is still found by its listed text.
    std::string name(140, 'N');
    // The lookup uses only the first 127 characters, yet the part's name keeps all 140.
    part = load("GROUP:" + name + "\nLAND:X=1,Y=2,AP=3,LE=1\nENDGR:\n", name.substr(0, 127));
    ASSERT_TRUE(part);
    EXPECT_EQ(*part->name, name);
}

}  // namespace
