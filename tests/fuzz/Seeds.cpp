#include "tests/fuzz/Seeds.h"

#include <algorithm>
#include <cstring>

#include "engine/HTMLGen.h"
#include "imagelib/bmc/Bmc.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/BmpFormat.h"

namespace qmfuzz {
namespace {

using namespace std::string_literals;

std::vector<uint8_t> BytesOf(TMemoryStream& S)
{
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return std::vector<uint8_t>(P, P + S.GetSize());
}

// Sized first: GCC 12 warns falsely about inserting after a one-byte vector.
std::vector<uint8_t> Prefixed(uint8_t First, const std::vector<uint8_t>& Rest)
{
    std::vector<uint8_t> V(1 + Rest.size());
    V[0] = First;
    std::copy(Rest.begin(), Rest.end(), V.begin() + 1);
    return V;
}

std::vector<uint8_t> TextBytes(uint8_t First, std::string_view Text)
{
    std::vector<uint8_t> V(1 + Text.size());
    V[0] = First;
    std::copy(Text.begin(), Text.end(), V.begin() + 1);
    return V;
}

std::vector<uint8_t> TextBytes(std::string_view Text)
{
    return std::vector<uint8_t>(Text.begin(), Text.end());
}

// Sizes that cross byte, nibble and row padding boundaries.
struct TSize {
    int32_t W, H;
};
constexpr TSize Sizes[] = {{1, 1}, {5, 3}, {17, 4}, {33, 2}};

// ------------------------------------------------------------------ bitmap codec files

// A picture with runs and noise, so the run-length coders see both.
void FillPattern(const BMC& B, std::vector<BMCRGB>& Pal, std::vector<uint8_t>& Data)
{
    Pal.assign(256, BMCRGB{0, 0, 0});
    const int32_t Colors = B.bpp >= 24 ? 0 : 1 << B.bpp;
    for (int32_t I = 0; I < Colors; ++I)
        Pal[size_t(I)] = BMCRGB{uint8_t(I * 37), uint8_t(255 - I * 11), uint8_t(I * 5)};
    Data.assign(size_t(bmc_data_size(&B)), 0);
    const int32_t Row = bmc_row_bytes(&B);
    const int32_t Used = (B.width * B.bpp + 7) / 8;
    for (int32_t Y = 0; Y < B.height; ++Y)
        for (int32_t X = 0; X < Used; ++X)
            Data[size_t(Y * Row + X)] = X < Used / 2 ? uint8_t(Y * 17) : uint8_t(X * 31 + Y * 7);
}

void AddBmcSeeds(std::vector<TSeed>& Out, int32_t Type, const char* FileName, const std::vector<std::string>& WriteOptions,
                 const std::vector<uint8_t>& ReadOptionBytes)
{
    for (const int32_t Bpp : {1, 4, 8, 24}) {
        for (const TSize Sz : Sizes) {
            for (const std::string& WOpt : WriteOptions) {
                BMC B;
                B.width = Sz.W;
                B.height = Sz.H;
                B.bpp = Bpp;
                std::vector<BMCRGB> Pal;
                std::vector<uint8_t> Data;
                FillPattern(B, Pal, Data);
                TMemoryStream S;
                if (bmc_write(FileName, &S, Type, &B, Pal.data(), Data.data(), WOpt.c_str(), nullptr, nullptr) != BMC_OK)
                    continue; // a depth or option this format does not write
                const std::vector<uint8_t> File = BytesOf(S);
                for (const uint8_t R : ReadOptionBytes)
                    Out.push_back({Format("%dbit_%dx%d_%s_r%d", Bpp, Sz.W, Sz.H, WOpt.empty() ? "plain" : WOpt.c_str(), int(R)),
                                   Prefixed(R, File)});
            }
        }
    }
}

// ------------------------------------------------------------------ platform .bmp files

void Put16(std::vector<uint8_t>& V, uint32_t X)
{
    V.push_back(uint8_t(X));
    V.push_back(uint8_t(X >> 8));
}

void Put32(std::vector<uint8_t>& V, uint32_t X)
{
    Put16(V, X & 0xFFFF);
    Put16(V, X >> 16);
}

// A file header, an info header of HeaderSize bytes (masks inside it from 52 bytes on), then
// Extra (masks or a colour table) and the pixels.
std::vector<uint8_t> HandBmp(uint32_t HeaderSize, int32_t W, int32_t H, uint16_t Bits, uint32_t Compression,
                             const std::vector<uint32_t>& Masks, const std::vector<uint8_t>& Extra,
                             const std::vector<uint8_t>& Pixels, uint32_t ClrUsed = 0)
{
    std::vector<uint8_t> V;
    const uint32_t Off = 14 + HeaderSize + uint32_t(Extra.size());
    V.push_back('B');
    V.push_back('M');
    Put32(V, Off + uint32_t(Pixels.size()));
    Put32(V, 0);
    Put32(V, Off);
    Put32(V, HeaderSize);
    Put32(V, uint32_t(W));
    Put32(V, uint32_t(H));
    Put16(V, 1);
    Put16(V, Bits);
    Put32(V, Compression);
    Put32(V, uint32_t(Pixels.size()));
    Put32(V, 2835);
    Put32(V, 2835);
    Put32(V, ClrUsed);
    Put32(V, 0);
    for (size_t I = 0; I < Masks.size() && 40 + I * 4 < HeaderSize; ++I)
        Put32(V, Masks[I]);
    V.resize(14 + HeaderSize, 0);
    V.insert(V.end(), Extra.begin(), Extra.end());
    V.insert(V.end(), Pixels.begin(), Pixels.end());
    return V;
}

std::vector<uint8_t> Table(int32_t Count)
{
    std::vector<uint8_t> T;
    for (int32_t I = 0; I < Count; ++I) {
        T.push_back(uint8_t(I * 40));
        T.push_back(uint8_t(255 - I * 40));
        T.push_back(uint8_t(I * 9));
        T.push_back(0);
    }
    return T;
}

void AddPlatformBmpSeeds(std::vector<TSeed>& Out)
{
    auto Add = [&Out](const std::string& Name, const std::vector<uint8_t>& File) {
        Out.push_back({Name, Prefixed(0, File)});
        // The same as a packed DIB, without its file header.
        if (File.size() > 14)
            Out.push_back({Name + "_dib", Prefixed(1, std::vector<uint8_t>(File.begin() + 14, File.end()))});
    };
    for (const int32_t Bits : {1, 4, 8, 24}) {
        for (const TSize Sz : Sizes) {
            TBmpImage Img;
            Img.Width = Sz.W;
            Img.Height = Sz.H;
            Img.BitCount = Bits;
            if (Bits <= 8)
                for (int32_t I = 0; I < (1 << Bits); ++I)
                    Img.Colors.push_back(TBmpColor{uint8_t(I), uint8_t(I * 3), uint8_t(255 - I), 0});
            Img.Pixels.resize(size_t(Img.Stride()) * size_t(Sz.H));
            for (size_t I = 0; I < Img.Pixels.size(); ++I)
                Img.Pixels[I] = uint8_t(I * 29 + I / 7);
            TMemoryStream S;
            WriteBmp(&S, Img);
            Add(Format("written_%d_%dx%d", Bits, Sz.W, Sz.H), BytesOf(S));
        }
    }
    // Run-length 8 bits: a run, an absolute run, end of line, a delta, end of bitmap.
    const std::vector<uint8_t> Rle8 = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 1, 0, 2, 5, 0, 1};
    Add("rle8", HandBmp(40, 6, 3, 8, 1, {}, Table(8), Rle8, 8));
    const std::vector<uint8_t> Rle4 = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 0, 4, 0x77, 0, 1};
    Add("rle4", HandBmp(40, 6, 3, 4, 2, {}, Table(16), Rle4, 16));
    std::vector<uint8_t> Px16(4 * 2, 0x5A);
    std::vector<uint8_t> Masks565;
    for (const uint32_t M : {0xF800u, 0x07E0u, 0x001Fu})
        Put32(Masks565, M);
    Add("bitfields565", HandBmp(40, 2, 2, 16, 3, {}, Masks565, Px16));
    Add("rgb555", HandBmp(40, 2, -2, 16, 0, {}, {}, Px16));
    std::vector<uint8_t> Px32(4 * 3 * 2, 0xC3);
    Add("rgb32_topdown", HandBmp(40, 3, -2, 32, 0, {}, {}, Px32));
    Add("v4_alpha", HandBmp(108, 3, 2, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, Px32));
    Add("v5_alpha", HandBmp(124, 3, 2, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, Px32));
    Add("fields56", HandBmp(56, 3, 2, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, Px32));
    std::vector<uint8_t> Alpha16;
    for (const uint32_t M : {0x0F00u, 0x00F0u, 0x000Fu, 0xF000u})
        Put32(Alpha16, M);
    Add("alphabitfields16", HandBmp(40, 2, 2, 16, 6, {}, Alpha16, Px16));
    // OS/2 1.x core header, 8 bits, 3-byte colour entries.
    std::vector<uint8_t> Core = {'B', 'M'};
    Put32(Core, 14 + 12 + 3 * 4 + 4 * 2);
    Put32(Core, 0);
    Put32(Core, 14 + 12 + 3 * 4);
    Put32(Core, 12);
    Put16(Core, 3);
    Put16(Core, 2);
    Put16(Core, 1);
    Put16(Core, 8);
    for (int I = 0; I < 12; ++I)
        Core.push_back(uint8_t(I * 20));
    for (int I = 0; I < 8; ++I)
        Core.push_back(uint8_t(I % 4));
    Core.resize(14 + 12 + 12 + 8);
    Add("core8", Core);
}

// ------------------------------------------------------------------ text seeds

const char* const Pages[] = {
    ("<html><head><title>Pictures</title></head><body>\r\n"
    "<a href=\"page2.html\">next</a> <a href='../index.htm'>up</a>\r\n"
    "<img src=\"images/one.jpg\" width=10><img SRC=two.gif>\r\n"
    "<a href=\"http://www.example.test/gallery/2003/three.png\"><img src=\"/thumbs/3.jpg\"></a>\r\n"
    "<td background=\"bg.jpg\" style=\"background: url(tile.gif)\">\r\n"
    "<a href=\"mailto:me@example.test\">mail</a> <a href=\"javascript:go()\">js</a>\r\n"
    "</body></html>\r\n"),
    ("<frameset><frame src=\"left.html\"><frame src=\"http://other.example.test/x/y/../z.html\"></frameset>"),
    ("<a href=../../../../up.jpg><a href=\"a/./b/../c.jpg\"><a href = \"spaced name.jpg\" >"
    "<a href=\"\"><a href><img src=\"http://\"><img src=\"http:///x.jpg\"><a href=\"https://secure.example.test/\">"),
    ("text only, < unclosed tag with src=\"x.jpg\""),
    ("<<<>>><a href=\"q.html?x=1&amp;y=2#frag\"><!-- <a href=\"hidden.jpg\"> --><A HREF=\"UPPER.JPG\">"),
};

void AddHtmlSeeds(std::vector<TSeed>& Out)
{
    int N = 0;
    for (const char* P : Pages)
        Out.push_back({Format("page%d.html", N++), TextBytes(P)});
    // Our own gallery pages, as a crawl of a gallery written by us would fetch them.
    THTMLGenerator Gen;
    Gen.SetRows(2);
    Gen.SetColumns(2);
    for (const char* Name : {"a.jpg", "b c.jpg", "d&e.png", "f\"g.gif", "h#i.bmp"})
        Gen.GetImages()->Add(Name);
    for (int32_t I = 0; I < Gen.GetPageCount(); ++I)
        Out.push_back({Format("gallery%d.html", I), TextBytes(Gen.GetPage(I))});
}

void AddGallerySeeds(std::vector<TSeed>& Out)
{
    Out.push_back({"small", TextBytes(std::string("\x02\x03") + "My <pictures>\r\nout\\index.html\r\na.jpg\r\nb c.jpg\r\n"
                                                               "d&e.png\r\nf\"g.gif\r\nh#i.bmp\r\n%41.jpg\r\n")});
    Out.push_back({"one", TextBytes(std::string("\x01\x01") + "t\nindex\nx\n")});
}

void AddStringListSeeds(std::vector<TSeed>& Out)
{
    Out.push_back({"crlf", TextBytes("one\r\ntwo\r\nthree\r\n")});
    Out.push_back({"mixed", TextBytes("a\nb\rc\r\n\r\nlast without end\0nul"s)});
    Out.push_back({"lone_cr_end", TextBytes("x\r")});
    Out.push_back({"empty_lines", TextBytes("\n\n\r\n\r\r")});
    TStringList L;
    for (const char* S : {"http://www.example.test/a.jpg", "name=value", "", " blank "})
        L.Add(S);
    TMemoryStream S;
    L.SaveToStream(&S);
    Out.push_back({"written", BytesOf(S)});
}

void AddIniSeeds(std::vector<TSeed>& Out)
{
    TMemIniFile Ini("");
    Ini.WriteString("Settings", "Folder", "C:\\Pictures\\Downloads");
    Ini.WriteInteger("Settings", "Depth", 3);
    Ini.WriteBool("Settings", "Subfolders", true);
    Ini.WriteString("Task 1", "Address", "http://www.example.test/?a=b=c");
    Ini.WriteString("Task 1", "Masks", "*.jpg, jpeg; *.gif, gif");
    TStringList L;
    Ini.GetStrings(&L);
    Out.push_back({"written.ini", TextBytes(L.GetText())});
    Out.push_back({"hand.ini", TextBytes("; comment\r\npreamble line\r\n[A]\r\nk=v\r\n k2 = 7 \r\n[a]\r\nK=dup\r\n"
                                         "no equals here\r\n[]\r\n=empty key\r\n[B\r\nx=1\r\n[C]]\r\n")});
}

void AddTextConvSeeds(std::vector<TSeed>& Out)
{
    const TLocaleFormats& F = DefaultLocaleFormats();
    const TDateTime When = EncodeDate(2003, 7, 14) + EncodeTime(16, 5, 9, 250);
    const std::pair<uint8_t, std::string> List[] = {
        {0, DateToStr(When, F)},
        {0, "12/31/1999"},
        {0, "1/2/03"},
        {0, "February 29, 2004"},
        {1, TimeToStr(When, F)},
        {1, "23:59:59.999"},
        {1, "4:05 PM"},
        {2, DateTimeToStr(When, F)},
        {3, FloatToStr(3.25, F)},
        {3, "-1.5E+308"},
        {3, "  12345678901234567890.5 "},
        {4, "2147483647"},
        {4, "-9223372036854775808"},
        {4, "$7FFFFFFF"},
        {5, "dddd, mmmm d, yyyy hh:nn:ss.zzz ampm"},
        {5, "c \"quoted\" 'q' ddddd dddddd t tt a/p am/pm yy m/d"},
        {6, "%d %5d %-5d|%s %.3f %g %e %x %X %c %u %%"},
        {6, "%0:d %1:d %0*d %.*f %2:10.4f %3:-12s"},
        {7, "plain %% text"},
    };
    int N = 0;
    for (const auto& [Mode, Text] : List)
        Out.push_back({Format("mode%d_%d", Mode, N++), TextBytes(Mode, Text)});
}

void AddUriSeeds(std::vector<TSeed>& Out)
{
    int N = 0;
    for (const char* U : {"http://user:secret@www.example.test:8080/a/b/c.jpg?x=1&y=2#top",
                          "http://www.example.test", "http://www.example.test/", "ftp://h/p/", "relative/path/page.html?q",
                          "/rooted/file.gif#b", "http://[::1]:80/x", "http://a@b@c:/?#", "?only=query", "://"})
        Out.push_back({Format("uri%d", N++), TextBytes(U)});
}

void AddEngineTextSeeds(std::vector<TSeed>& Out)
{
    int N = 0;
    for (const char* S : {"picture.jpg", "CON", "com1.txt", "a/b\\c:d*e?f\"g<h>i|j", "trailing dots...  ", "..",
                          "very long name with a short extension that goes on and on and on and on and on and on and on "
                          "and on and on and on and on and on and on and on and on and on and on and on and on and on.jpg"})
        Out.push_back({Format("safe%d", N++), TextBytes(0, S)});
    Out.push_back({"mask1", TextBytes(1, "Picture01.JPG\0*.jpg"s)});
    Out.push_back({"mask2", TextBytes(1, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab\0*a*a*a*a*a*a*a*a*c"s)});
    Out.push_back({"mask3", TextBytes(1, "x.gif\0?.g?f"s)});
    Out.push_back({"host1", TextBytes(2, "http://User@WWW.Example.Test:8080/path")});
    Out.push_back({"host2", TextBytes(2, "www.example.test/x")});
    Out.push_back({"split", TextBytes(3, " jpg , Pictures\\Jpeg ")});
    Out.push_back({"task", TextBytes(4, "My task 1")});
}

} // namespace

std::vector<std::string> SeededTargets()
{
    std::vector<std::string> Names = {"bmc_pcx", "bmc_tga", "bmc_bmp", "bmp_platform", "htmlscan", "htmlgen", "stringlist",
                                      "inifile", "textconv", "uri", "enginetext", "project", "import", "gif", "imagelib",
                                      "annotations"};
#ifdef QM_FUZZ_JPEGPNG
    Names.insert(Names.end(), {"jpeg", "png"});
#endif
#ifdef QM_FUZZ_PICTURES
    Names.insert(Names.end(), {"tiff", "pnm", "dcx", "eps"});
#endif
    return Names;
}

std::vector<TSeed> MakeSeeds(std::string_view Target)
{
    std::vector<TSeed> Out;
    if (Target == "bmc_pcx")
        AddBmcSeeds(Out, BMC_FT_PCX, "File.pcx", {""}, {0, 1});
    else if (Target == "bmc_tga")
        AddBmcSeeds(Out, BMC_FT_TARGA, "File.tga", {"", "16", "24", "32", "yup", "ydown", "16 ydown", "32 yup"}, {0});
    else if (Target == "bmc_bmp")
        AddBmcSeeds(Out, BMC_FT_BITMAP, "File.bmp", {"", "1.1", "win", "2.0", "inv", "invb", "darkfg", "lightfg"}, {0, 2, 3});
    else if (Target == "bmp_platform")
        AddPlatformBmpSeeds(Out);
    else if (Target == "htmlscan")
        AddHtmlSeeds(Out);
    else if (Target == "htmlgen")
        AddGallerySeeds(Out);
    else if (Target == "stringlist")
        AddStringListSeeds(Out);
    else if (Target == "inifile")
        AddIniSeeds(Out);
    else if (Target == "textconv")
        AddTextConvSeeds(Out);
    else if (Target == "uri")
        AddUriSeeds(Out);
    else if (Target == "enginetext")
        AddEngineTextSeeds(Out);
    else if (Target == "project")
        AddProjectSeeds(Out);
    else if (Target == "import")
        AddImportSeeds(Out);
    else if (Target == "gif")
        AddGifSeeds(Out);
    else if (Target == "imagelib")
        AddImageLibSeeds(Out);
    else if (Target == "annotations")
        AddAnnotationSeeds(Out);
#ifdef QM_FUZZ_JPEGPNG
    else if (Target == "jpeg")
        AddJpegSeeds(Out);
    else if (Target == "png")
        AddPngSeeds(Out);
#endif
#ifdef QM_FUZZ_PICTURES
    else if (Target == "tiff" || Target == "pnm" || Target == "dcx" || Target == "eps")
        AddPictureClassSeeds(Target, Out);
#endif
    return Out;
}

} // namespace qmfuzz
