/*
 * Supplies small invented pages together with the rows a scraper should find on them. A page
 * function returns address, node text, lines and expected rows in one TPage; MakeContext turns
 * that into a scraper's input, and RowsOf brings the result into the same form as the expected
 * rows. Scrape does both around a scraper called directly, while a test that goes through
 * RunScraper uses the two helpers itself. Many lines are near misses that must give no row, so
 * lines and rows have to be changed together.
 */
#pragma once
// Small pages in the shape of each Bonus source, with the rows they give.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bonus/ScrapeFrame.h"

namespace qfb::test {

// Joins what the context keeps in two lists, the row and its address, so that a whole result can
// be compared at once. The image is not part of it, so equal rows say nothing about images.
struct TRow {
  std::string Caption;
  std::string Url;
  std::vector<std::string> SubItems;
  // Compares all the members; a field added later joins the comparison by itself.
  bool operator==(const TRow&) const = default;
};

// googletest finds this function through the namespace of TRow and prints readable rows when a
// comparison fails. It has to stay in that namespace.
inline void PrintTo(const TRow& r, std::ostream* os) {
  *os << "{\"" << r.Caption << "\", \"" << r.Url << "\", [";
  for (const auto& s : r.SubItems) *os << "\"" << s << "\" ";
  *os << "]}";
}

// The page functions fill this by position, so the order of the fields must not change without
// them. Url is the page's own address, from which links are completed, and Lines is the page as a
// scraper gets it.
struct TPage {
  const char* Name;
  int Entry;
  std::string Url;
  std::string NodeText;
  TStringList Lines;
  std::vector<TRow> Rows;
};

// Copies the page into a context without results, so a test may change entry or lines without
// touching the page.
inline TScrapeContext MakeContext(const TPage& page) {
  TScrapeContext ctx;
  ctx.PageLines = page.Lines;
  ctx.CurrentEntry = page.Entry;
  ctx.Url = page.Url;
  ctx.NodeText = page.NodeText;
  // A fixed number is enough, since TRow does not hold the image.
  ctx.NodeImage = 7;
  return ctx;
}

// The rows and addresses of a context, checking that they grew together.
inline std::vector<TRow> RowsOf(const TScrapeContext& ctx) {
  // Reports lists of different length as a failure; the loop below still stops at the shorter one
  // and so does not read past either.
  EXPECT_EQ(ctx.Rows.size(), ctx.ResultUrls.size());
  std::vector<TRow> rows;
  for (std::size_t i = 0; i < ctx.Rows.size() && i < ctx.ResultUrls.size(); ++i)
    rows.push_back({ctx.Rows[i].Caption, ctx.ResultUrls[i], ctx.Rows[i].SubItems});
  return rows;
}

// Calls the given scraper directly, without the choice by entry that RunScraper makes.
inline std::vector<TRow> Scrape(void (*scraper)(TScrapeContext&), const TPage& page) {
  TScrapeContext ctx = MakeContext(page);
  scraper(ctx);
  return RowsOf(ctx);
}

// ---------------------------------------------------------------------------

inline TPage MagazinePage() {
  // The page's address is needed again in the rows: an issue in the drop-down list has no link of
  // its own and is reached by adding its value, so option 25 gives this address with "?info=25".
  const std::string url = "http://www.mag.test/accueil/Sommaire.xml";
  // The line with the link list gives one row per link: the arrow before the caption goes,
  // entities are decoded, and the address stays as written. An option gives a row when the line
  // above it holds 'numinfo' in quotes, and its entities stay as they are. The accented byte
  // stands in an ordinary literal between two raw ones, because raw strings know no escapes.
  return {
      "magazine",
      2,
      url,
      "Lumivore",
      {
          // An option on the first line has no line above it.
          R"~(</script><option value="12" "">- Num&eacute;ro 12 &nbsp;</option>)~",
          R"~(<br style="clear:both;"><a href="/a/b.html" class="m"><span id="">&#x25BA;&#x20;Les &eacute;preuves</span></a><a href="/c.html" class="m"><span id="">&#x25BA;&#x20;Tests</span></a><select><option value="0">Choisir</option>)~",
          R"~(<select name='numinfo'>)~",
          R"~(</script><option value="25" "">- Num&eacute;ro 25 &nbsp;</option>)~",
          R"~(<!-- 'numinfo' -->)~",
          // Empty once trimmed: no row.
          R"~(</script><option value="26" "">-              &nbsp;</option>)~",
          // The line above does not announce it.
          R"~(</script><option value="27" "">- Perdu &nbsp;</option>)~",
          R"~(<p>'numinfo'</p>)~",
          // Cut by the link-list marker but not ending like it: read as an option.
          R"~(<br style="clear:both;"></script><option value="30" "">- Hors-s)~"
          "\xE9"
          R"~(rie 1 &nbsp;</option>x)~",
      },
      {
          {"Les \xE9preuves", "/a/b.html", {}},
          {"Tests", "/c.html", {}},
          {"Num&eacute;ro 25", url + "?info=25", {}},
          {"Hors-s\xE9rie 1", url + "?info=30", {}},
      }};
}

// The date comes from the address, not from the text: the digits 080105 after the folder 0801 give
// 2008-01-05. Both the headline and the list item form give rows. The headline without its closing
// tags is skipped, and the end of the list ends the reading, so the last item is not taken.
inline TPage DPReviewPage() {
  const std::string root = "http://www.dpreview.test";
  return {
      "dpreview",
      3,
      root + "/",
      "DPReview",
      {
          R"~(<div class="newsheadline"><a href="/news/0801/08010501canon.asp">Canon EOS &amp; co</a></div>)~",
          R"~(<li class="nomargin"><a href="/news/0712/07123101nikon.asp">Nikon D3</a></li>)~",
          R"~(<div class="newsheadline"><a href="/news/0801/08010201x.asp">No end)~",
          R"~(</ul>)~",
          R"~(<li class="nomargin"><a href="/news/0801/08010301after.asp">After</a></li>)~",
      },
      {
          {"Canon EOS & co", root + "/news/0801/08010501canon.asp", {"2008-01-05"}},
          {"Nikon D3", root + "/news/0712/07123101nikon.asp", {"2007-12-31"}},
      }};
}

// The date stands two lines above its link, behind blanks and a tab. The first link has no such
// line and still gives a row, just without a date. A line must end exactly with the closing link
// tag, so the one with a blank after it is passed over, as is the link to another page.
inline TPage NikonPressPage() {
  const std::string root = "http://press.nikon.test";
  return {
      "nikon press",
      4,
      root + "/press_room/news.html?locale=fr_FR&bandwidth=broad&id=6107&type_index=1",
      "Nikon",
      {
          R"~(<a href="/press_room/news.html?locale=fr_FR&amp;bandwidth=broad&amp;id=1">Premier</a>)~",
          "  \t05.01.2008",
          "<td>",
          R"~(<a href="/press_room/news.html?locale=fr_FR&amp;bandwidth=broad&amp;id=7001">Nikon D3 &amp; D300</a>)~",
          R"~(<a href="/press_room/news.html?locale=fr_FR&amp;bandwidth=broad&amp;id=7002">Pas la fin</a> )~",
          R"~(<a href="/press_room/other.html?id=7003">Autre</a>)~",
      },
      {
          {"Premier", root + "/press_room/news.html?locale=fr_FR&bandwidth=broad&id=1", {}},
          {"Nikon D3 & D300",
           root + "/press_room/news.html?locale=fr_FR&bandwidth=broad&id=7001",
           {"2008-01-05"}},
      }};
}

// Again the date is two lines above the link, here inside a table cell and with slashes. The link
// needs the blank before the bracket that closes its tag; the line without it gives no row. The
// table tag further down ends the reading, so the complete entry after it is left out.
inline TPage CanonPressPage() {
  const std::string root = "http://www.canon.test";
  return {"canon press",
          5,
          root + "/press_centre/press_releases/index.asp",
          "Canon",
          {
              R"~(<td valign="top" width="70"><p>05/01/2008</p></td>)~",
              "<td>",
              R"~(<a href="/press_centre/press_releases/c1.asp" >EOS 40D</a></p></td>)~",
              R"~(<td valign="top" width="70"><p>06/01/2008</p></td>)~",
              "",
              R"~(<a href="/x.asp">No space</a></p></td>)~",
              R"~(<table cellspacing="0" cellpadding="0" border="0">)~",
              R"~(<td valign="top" width="70"><p>07/01/2008</p></td>)~",
              "",
              R"~(<a href="/late.asp" >Late</a></p></td>)~",
          },
          {
              {"EOS 40D", root + "/press_centre/press_releases/c1.asp", {"2008-01-05"}},
          }};
}

// Link and description stand on two lines. The description is taken when its line closes the table
// cell, and it loses the blanks at its end but keeps those in front. Without the cell's end the
// row is added with no sub-item. A link line that lacks the line break tag gives nothing, and its
// attribute for the target window must not stay in the address.
inline TPage BrochuresPage() {
  const std::string root = "http://imaging.nikon.test";
  return {
      "brochures",
      7,
      root + "/global/products/brochure.htm",
      "Brochures",
      {
          R"~(<td valign="top" class="text2_2"><a href="/pdf/d3.pdf" target="pdf">Nikon D3</a><br>)~",
          "   Brochure (2,1 Mo)   </td>",
          R"~(<td valign="top" class="text2_2"><a href="/pdf/d300.pdf" target="pdf">D300</a><br>)~",
          "<p>no cell end",
          R"~(<td valign="top" class="text2_2"><a href="/pdf/x.pdf" target="pdf">No br</a>)~",
          "</td>",
      },
      {
          {"Nikon D3", root + "/pdf/d3.pdf", {"   Brochure (2,1 Mo)"}},
          {"D300", root + "/pdf/d300.pdf", {}},
      }};
}

// The caption stands on one line and its address on the next. Just the links to a PDF count, in
// capitals too, and an address that begins with two slashes gets "http:" in front. The last
// caption has no line below it, which checks that the scraper does not read past the end.
inline TPage DealerPricesPage() {
  return {"dealer prices",
          8,
          "http://www.nikon.test/nikon_Spirit/form.nsf/Espace_Revendeurs?readform",
          "Tarifs revendeurs",
          {
              R"~(<td class="TD_inscrip_colleft">Tarif janvier</td>)~",
              R"~(<a href="//www.nikon.test/tarifs/janvier.PDF" target="_blank">)~",
              R"~(<td class="TD_inscrip_colleft">Conditions</td>)~",
              R"~(<a href="//www.nikon.test/conditions.html" target="_blank">)~",
              R"~(<td class="TD_inscrip_colleft">Sans lien</td>)~",
              R"~(<td class="TD_inscrip_colleft">Dernier</td>)~",
          },
          {
              {"Tarif janvier", "http://www.nikon.test/tarifs/janvier.PDF", {}},
          }};
}

inline TPage SupportPage() {
  // The links on this page are relative, so they are completed with the folder of the page's
  // address, without the script name and its query.
  const std::string folder = "http://support.nikon.test/cgi-bin/nikoneurope_fr.cfg/php/enduser/";
  // The label for new entries and the dash after it are cut from the first caption. The date line
  // must match to the blank: the first has two before "nowrap" and gives a date, the second has
  // one and leaves its row without. The third entry lacks the end of its cell and gives no row, so
  // its date is not used either.
  return {
      "support",
      12,
      folder + "std_alp.php?p_sid=abcdefgh&p_cats=648&p_cv=1.648#tabtop",
      "Firmware",
      {
          R"~(<td class="summary"><a href="std_adp.php?p_faqid=1&amp;p_created=2"><span class="newlbl">Nouveau</span>&nbsp;-&nbsp;Firmware D3 1.10</a></td>)~",
          R"~(<td class="date"  nowrap >05/01/2008</td>)~",
          R"~(<td class="summary"><a href="std_adp.php?p_faqid=2">Capture NX</a></td>)~",
          R"~(<td class="date" nowrap >06/01/2008</td>)~",
          R"~(<td class="summary"><a href="std_adp.php?p_faqid=3">No end</a>)~",
          R"~(<td class="date"  nowrap >07/01/2008</td>)~",
      },
      {
          {"Firmware D3 1.10", folder + "std_adp.php?p_faqid=1&p_created=2", {"2008-01-05"}},
          {"Capture NX", folder + "std_adp.php?p_faqid=2", {}},
      }};
}

// Named anchors divide the page into sections, and the links before the first anchor belong to
// none. A caption may end at the closing link tag or at a line break tag, and what follows it is
// dropped. The lines have a function of their own, apart from the page, so they can be used with
// another node text.
inline TStringList LensReviewLines() {
  return {
      R"~(<a class=mini href="lenses/before.htm">Before</a>)~",
      R"~(<a name="canon"/>)~",
      R"~(<a class=mini href="lenses/ef50.htm">EF 50mm f/1.8 II</a> (test))~",
      "<p>text</p>",
      R"~(<a class=mini href="lenses/ef85.htm">EF 85mm &amp; co<br>)~",
      R"~(<a name="nikon"/>)~",
      R"~(<a class=mini href="lenses/afs50.htm">AF-S 50mm</a>)~",
      "<a class=mini nohref>",
      R"~(<a name="dslr"/>)~",
      R"~(<a class=mini href="lenses/dslr1.htm">After dslr</a>)~",
  };
}

// inline makes this one object for all sources that include the header, not a copy in each.
inline const std::string kPhotoZoneFolder = "http://www.photozone.test/8Reviews/";

// The node text picks the section: the two rows are the links between the first anchor and the
// second, and nothing from before or after may appear.
inline TPage LensReviewsPage() {
  return {"lens reviews",
          16,
          kPhotoZoneFolder + "index.html",
          "Canon",
          LensReviewLines(),
          {
              {"EF 50mm f/1.8 II", kPhotoZoneFolder + "lenses/ef50.htm", {}},
              {"EF 85mm & co", kPhotoZoneFolder + "lenses/ef85.htm", {}},
          }};
}

// A row starts from the link with the rating; the name is the text of the second link two lines
// above it. The rating on the second line would need a line before the first, so it gives nothing.
// An empty rating gives no row either, and the centred block ends the reading before the last
// lens, which is otherwise complete.
inline TPage LensMtfPage() {
  return {
      "lens mtf",
      22,
      "http://www.photodo.test/products.html?manuid=1&name=Canon",
      "Canon",
      {
          R"~(<td><a href="/lens/1/p1.html"><img></a> <a href="/lens/1/p2.html">Canon EF 50/1.4</a></td>)~",
          // Too near the top to have a name line.
          R"~(<a href="/lens/0/p4.html">2.0</a>)~",
          R"~(<td><a href="http://www.photodo.test/lens/1/p4.html">3.9</a></td>)~",
          R"~(<td><a href="/lens/2/p1.html"><img></a> <a href="/lens/2/p2.html">Canon EF 85/1.8</a></td>)~",
          "<td>x</td>",
          R"~(<td><a href="/lens/2/p4.html"></a></td>)~",
          R"~(<div style="margin-top: 50px;text-align:center;">)~",
          R"~(<td><a href="/lens/3/p1.html"><img></a> <a href="/lens/3/p2.html">Late</a></td>)~",
          "",
          R"~(<td><a href="/lens/3/p4.html">4.1</a></td>)~",
      },
      {
          {"Canon EF 50/1.4", "http://www.photodo.test/lens/1/p4.html", {"3.9"}},
      }};
}

inline TPage ShopPage() {
  const std::string root = "http://www.digit-photo.test";
  // Opens a table row. In the table below it stands before the first and the third cell, while the
  // second follows the first directly.
  const std::string row = R"~(<tr><td align="left" valign="bottom">)~";
  const std::string sep = "</a></b></a>";
  // The bold tags inside the name must vanish from the caption, and the euro entity becomes the
  // single byte \x80.
  const std::string cell1 =
      R"~(<a href="Canon-EF-50-aP123.html" title="x"><b>Canon <b>EF</b> 50mm</b></a></td><td><b>99,90&euro;)~";
  // Has words in place of a price in euros and gives no row.
  const std::string cell2 =
      R"~(<a href="Sigma-aP2.html" title="y"><b>Sigma 30mm</b></a></td><td><b>Sur demande)~";
  const std::string cell3 =
      R"~(<a href="Tamron-aP3.html" title="z"><b>Tamron 17-50</b></a></td><td><b>349&euro;)~";
  // The whole table is one long line, so a scraper has to find several products in it.
  const std::string table = R"~(<table width="590" border="0">)~" + row + cell1 + sep + cell2 +
                            sep + row + cell3 + sep + "</table>";
  // The same table is given three times and must be read once: the first copy does not begin its
  // line, and the last comes after the cell that ends the reading. Reading a copy too many would
  // show up as repeated rows.
  return {"shop",
          28,
          root + "/Objectifs_Zooms_Doubleurs-aFA0017/",
          "Objectifs",
          {
              " " + table,  // not at the start of the line
              table,
              R"~(<td width="770" valign="top" align="center">)~",
              table,
          },
          {
              {"Canon EF 50mm", root + "/Canon-EF-50-aP123.html", {"99,90\x80"}},
              {"Tamron 17-50", root + "/Tamron-aP3.html", {"349\x80"}},
          }};
}

// A headline has its date and source on the next line, a list item has them on its own line; in
// both, the row gets the date first and the source second, the reverse of the page. The source is
// recognised by the encoded dash after it. The item without that dash keeps its row but gets
// neither column. The heading of the next block ends the reading.
inline TPage NewsPage() {
  const std::string root = "http://fr.news.yahoo.test";
  return {
      "news",
      32,
      root + "/monde.html",
      "Monde",
      {
          R"~(<h2><a href="/afp/20080105/monde-1.html">Un titre &quot;cit&eacute;&quot;</a></h2>)~",
          R"~(<p><cite>AFP &#45; <span>samedi 5 janvier, 10h20</span></cite>)~",
          // Nine characters: not a headline, and nothing as an item.
          "</a></h2>",
          R"~(<li><a href="/reuters/x.html">Br&egrave;ve</a> <cite>Reuters &#45; <span>10h05</span></cite></li>)~",
          R"~(<li><a href="/ap/y.html">Sans tiret</a> <cite>AP <span>11h00</span></cite></li>)~",
          R"~(<h3 class="subCatModHdr">Autres</h3>)~",
          R"~(<h2><a href="/late.html">Late</a></h2>)~",
      },
      {
          {"Un titre \"cit\xE9\"",
           root + "/afp/20080105/monde-1.html",
           {"samedi 5 janvier, 10h20", "AFP"}},
          {"Br\xE8ve", root + "/reuters/x.html", {"10h05", "Reuters"}},
          {"Sans tiret", root + "/ap/y.html", {}},
      }};
}

// The link comes in two forms, with and without quotes around the address. For the first item the
// source is two lines below the link and the date three, but the row gives the date first. The
// search stops at the end of the item's table. The second item has a date inside its table but no
// source, and its row comes out without either.
inline TPage FinancePage() {
  const std::string root = "http://fr.finance.yahoo.test";
  return {
      "finance",
      45,
      root + "/bourse/accueil/actu.html",
      "Bourse",
      {
          R"~(<b>&middot;&nbsp;<a href=/bourse/a1.html><font style="font-family:arial; font-size:11px;">Le CAC 40 recule</font></a></b><br>)~",
          "<font size=1><b>Premier</b></font>",
          "<font size=1><b>AFP &amp; Reuters</b></font>",
          R"~(<font size=1><a href="/x">x</a>">&nbsp;-&nbsp;05/01/2008 18:05</font><br><p>)~",
          "</td></tr></table>",
          R"~(<a href="/bourse/a2.html" style="font-family:arial; font-size:11px;">Wall Street</a><br>)~",
          R"~(<font>x">&nbsp;-&nbsp;06/01/2008</font><br><p>)~",
          "</td></tr></table>",
          "Reuters</font>",
          "<br clear=all>",
          R"~(<a href="/late.html" style="font-family:arial; font-size:11px;">Late</a><br>)~",
      },
      {
          {"Le CAC 40 recule", root + "/bourse/a1.html", {"05/01/2008 18:05", "AFP & Reuters"}},
          // Its source line lies past the end of its table.
          {"Wall Street", root + "/bourse/a2.html", {}},
      }};
}

// One line can hold several cities, and each gives a row. The list tag must be in capitals and the
// name in bold, so the two lines in between give nothing. The end of the table ends the reading.
inline TPage WeatherCitiesPage() {
  const std::string root = "http://fr.weather.yahoo.test";
  return {"weather cities",
          48,
          root + "/Europe/france/Villes/",
          "Yahoo, m\xE9t\xE9o",
          {
              "<LI><a href=/forecast/FRXX0001.html><b>Abbeville</b></a> - "
              "<a href=/forecast/FRXX0002.html><b>Agen</b></a>",
              "<li><a href=/f/x.html><b>Lower</b></a>",
              "<LI><a href=/forecast/FRXX0003.html>Sans gras</a>",
              "</table>",
              "<LI><a href=/forecast/FRXX0004.html><b>After</b></a>",
          },
          {
              {"Abbeville", root + "/forecast/FRXX0001.html", {}},
              {"Agen", root + "/forecast/FRXX0002.html", {}},
          }};
}

// A heading sets the channel, and the first programme after it makes the row; the second programme
// has no channel waiting and is dropped. While a channel waits, a further heading is ignored, so
// programme 3 goes to the second channel and not to the third. The kind in square brackets is cut
// off, and the page footer ends the reading.
inline TPage TvPage() {
  const std::string root = "http://www.tv.test";
  return {
      "tv",
      50,
      root + "/%D/tnt/ma-soiree.html",
      "TNT",
      {
          R"~(<h3 class="key">Programme TV de TF1</h3>)~",
          R"~(<a id="block-programme-1" href="/programme/1.html" class="p">[Film] 20:50 : Le grand bleu  </)~",
          R"~(<a id="block-programme-2" href="/programme/2.html" class="p">[S&eacute;rie] 22:30 : Second </)~",
          R"~(<h3 class="key">Programme TV de France 2</h3>)~",
          // Still pending: this heading is not read.
          R"~(<h3 class="key">Programme TV de France 3</h3>)~",
          R"~(<a id="block-programme-3" href="/programme/3.html" class="p">[Info] 20:00 : Journal </)~",
          R"~(</ul>  <ul id="page-footer">)~",
          R"~(<h3 class="key">Programme TV de M6</h3>)~",
          R"~(<a id="block-programme-4" href="/programme/4.html" class="p">[Info] 19:45 : Six </)~",
      },
      {
          {"TF1", root + "/programme/1.html", {"20:50 : Le grand bleu"}},
          {"France 2", root + "/programme/3.html", {"20:00 : Journal"}},
      }};
}

// A film stands on one line with all its parts. An address without a leading slash is completed
// with the page's folder, one with a slash with the site's root. The genre ends at the closing
// parenthesis, so the word after it is dropped, and entities stay undecoded. A film without linked
// actors or without a length in parentheses gives no row, and the unfinished heading ends the
// reading.
inline TPage CinemaPage() {
  const std::string root = "http://www.cine.test";
  return {
      "cinema",
      53,
      root + "/film/cettesemaine.html",
      "Sorties",
      {
          R"~(<h2><a class="link1" href="fichefilm_gen_cfilm=1.html">Le Film</a></h2><h5>Drame (1h30)</h5><h4>De <a href="/p/1">Jean Dupont</a><br />Avec <a href="/p/2">Un</a>, <a href="/p/3">Deux</a></h4>)~",
          R"~(<h2><a class="link1" href="/autre/2.html">Deuxi&egrave;me</a></h2><h5>Com&eacute;die (1h40) suite</h5><h4>De <a href="/p/4">X</a><br />Avec <a href="/p/5">Y</a></h4>)~",
          R"~(<h2><a class="link1" href="/f/3.html">Sans acteurs</a></h2><h5>Drame (1h)</h5><h4>De <a href="/p/6">Z</a><br />Avec personne</h4>)~",
          R"~(<h2><a class="link1" href="/f/4.html">Sans genre</a></h2><h5>Drame</h5><h4>De <a href="/p/6">Z</a><br />Avec <a href="/p/5">Y</a></h4>)~",
          "<h4><b>",
          R"~(<h2><a class="link1" href="/f/5.html">Late</a></h2><h5>Drame (1h)</h5><h4>De <a href="/p/6">Z</a><br />Avec <a href="/p/5">Y</a></h4>)~",
      },
      {
          {"Le Film",
           root + "/film/fichefilm_gen_cfilm=1.html",
           {"Drame (1h30)", "Jean Dupont", "Un, Deux"}},
          {"Deuxi&egrave;me", root + "/autre/2.html", {"Com&eacute;die (1h40)", "X", "Y"}},
      }};
}

// Feeds the loops that run over all pages. A page missing from this list would escape the test
// with cut lines and the check that entries without a scraper give no rows. The pages are built
// anew at each call, so a caller may change its own copy.
inline std::vector<TPage> AllPages() {
  return {MagazinePage(),      DPReviewPage(),     NikonPressPage(), CanonPressPage(),
          BrochuresPage(),     DealerPricesPage(), SupportPage(),    LensReviewsPage(),
          LensMtfPage(),       ShopPage(),         NewsPage(),       FinancePage(),
          WeatherCitiesPage(), TvPage(),           CinemaPage()};
}

}  // namespace qfb::test
