#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus: the page shapes the parser
tests build, as whole pages (make_jpeg_seeds writes the generated
pictures; the project's sample pages and pictures are seeds where they
stand). Run from anywhere; files are named seed-* and rewritten each time."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
PREF = "http://forum.test/"
PAD = "\t<td class=\"windowbg\">"
DEC = "d\xe9cembre 13, 2007, 14:23:45"


def save(kind, name, lines_or_bytes):
    data = lines_or_bytes
    if isinstance(data, list):
        data = "".join(l + "\r\n" for l in data)
    if isinstance(data, str):
        data = data.encode("latin-1")  # code points are the bytes
    with open(os.path.join(CORPUS, kind, "seed-" + name), "wb") as f:
        f.write(data)


def pad(lines, size):
    while len(lines) < size:
        lines.append(PAD)


def linked_author(name):
    return ("\t\t\tPar <a href=\"" + PREF + "index.php?action=profile;u=7\" title=\"Voir le profil de "
            + name + "\">" + name + "</a>")


def board_entry(lines, title, topic, author, replies, date, pref=PREF):
    k = len(lines)
    lines.append("\t\t<span id=\"msg_" + topic + "\" title=\"Aper&ccedil;u de &quot;" + topic
                 + "&quot;\"><a href=\"" + pref + "index.php/topic," + topic + ".0.html\">" + title
                 + "</a></span>")
    pad(lines, k + 4)
    lines.append(author)
    pad(lines, k + 7)
    lines.append("\t\t" + replies)
    pad(lines, k + 15)
    lines.append("\t\t" + date)
    pad(lines, k + 18)


def board_seeds():
    lines = []
    board_entry(lines, "Caf&eacute; &amp; th&eacute;", "1", linked_author("Jean"), "3", DEC + "<br />")
    board_entry(lines, "Autre", "22", "  Invit\xe9", "-", "<strong>Hier</strong> &agrave; 09:05:00<br />")
    board_entry(lines, "Jour", "333", linked_author("JEAN"), "2147483647",
                "<strong>Aujourd'hui</strong> &agrave; 23:59:59<br />")
    save("board", "entries", lines)
    lines = []
    board_entry(lines, "Titre", "5", linked_author("Jean"), "1", DEC + "<br />", "http://forum.test/autre/")
    board_entry(lines, "Titre", "6", linked_author("Paul"), "x", "13 d\xe9cembre 2007, 14:23:45<br />")
    board_entry(lines, "Titre", "12a", linked_author("Luc"), "1", DEC)
    save("board", "rejected", lines)
    save("board", "edges", ["", "</a></span>", "title=\"</a></span>",
                            "title=\"\"><a href=\"" + PREF + "index.php</a></span>",
                            "title=\"\"><a href=\"" + PREF + "index.php/topic,1.0\"></a></span>"])


def author_line(name):
    return ("\t\t\t\t<b><a href=\"" + PREF + "index.php?action=profile;u=12\" title=\"Voir le profil de "
            + name + "\">" + name + "</a></b>")


def message(lines, author, date, body, title="Sujet", attach=None):
    lines.append(author_line(author))
    j = len(lines)
    lines.append("\t\t\t\t<div id=\"subject\">\t<a href=\"" + PREF + "index.php/topic,1234.msg5#msg5\">"
                 + title + "</a>")
    pad(lines, j + 2)
    lines.append("\t\t\t\t<div class=\"smalltext\">&#171; <b>R&eacute;ponse #1 le :</b> " + date
                 + " &#187;</div></td>")
    pad(lines, j + 7)
    lines.append("\t\t\t\t<div class=\"post\">" + body + "</div>")
    pad(lines, j + 16)
    if attach:
        lines.append("\t\t<a href=\"" + attach + "\" target=\"_blank\"><img src=\"" + attach
                     + "\" alt=\"\" width=\"100\" border=\"0\" /></a><br />")
        lines.append("\t\t<a href=\"" + PREF + "dl\"><img src=\"" + PREF
                     + "Themes/clip.gif\" alt=\"*\" />&nbsp;photo.jpg</a>")
    else:
        lines += ["\t\t<br />", "\t\t<br />"]
    lines += ["\t\t<br />", "\t\t<br />"]
    pad(lines, j + 22)


def topic_seeds():
    head = "<div class=\"quoteheader\"><a href=\"" + PREF + "index.php?topic=1.msg2#msg2\">"
    smiley = "<img src=\"" + PREF + "Smileys/default/smiley.gif\" alt=\":)\" border=\"0\" />"
    lines = []
    message(lines, "Paul", DEC, "Bonjour<br />&quot;caf&eacute;&quot; &#8217;", "Re: Caf&eacute;")
    message(lines, "Jean &amp; Co", "<strong>Aujourd'hui</strong> &agrave; 10:00:00",
            "Vue <img src=\"http://x.test/a/Photo.JPG\" alt=\"\" /> ici " + smiley,
            attach="http://x.test/pj.jpg")
    message(lines, "Zo\xe9", "<strong>Hier</strong> &agrave; 00:00:00",
            "<a href=\"http://l.test/page\"><img src=\"http://l.test/th.png\" alt=\"\" /></a> fin "
            "<a href=\"http://l.test/big.jpg\">grande</a>")
    save("topic", "messages", lines)
    lines = []
    message(lines, "Paul", DEC,
            head + "Citation de: A le " + DEC + "</a></div><div class=\"quote\">" + head
            + "Citation de: B le <strong>Hier</strong> &agrave; 11:00:00</a></div><div class=\"quote\">"
            "interne</div>externe</div>fin")
    message(lines, "Luc", DEC, "perdu <div class=\"quote\">x</div>y" + head + "Paul</a></div>")
    save("topic", "quotes", lines)
    lines = []
    q = "<div class=\"quote\">"
    message(lines, "Paul", DEC,
            head + "Citation de: A</a></div>" + q + "avant <a href=\"http://l.test/a.jpg\">a</a><br />"
            + head + "Citation de: <b>B</b> le " + DEC + "</a></div>" + q + "un" + q + "deux</div>"
            "<div align=\"center\">" + smiley + "centre</div> <img src=\"http://x.test/o.jpg\" />"
            "</div>apr\xe8s</div>moi</div></div>" + q + "jamais ferm\xe9 <a href=\"http://l.test/\">l</a>")
    message(lines, "Luc", DEC, q + "x</div>Apr\xe8s <img src=\"http://x.test/p.jpg\" />" + q
            + "y<divider>z</div>fin")
    save("topic", "quotes-nested", lines)
    lines = []
    message(lines, "Paul", DEC,
            "avant <img src=\"abc<br /><a href=\"http://l.test/\">lien</a> puis <img src=\"cass\xe9 "
            "<a href=\"http://m.test/\">m</a><br /><a href=\"x\"</a>\"><a href=\"y</a>\">z</a>"
            "<a href=\"u\"><img src=\"a.jpg\"><img src=\"b.jpg</a>\">")
    message(lines, "Jean", "13 d\xe9cembre 2007, 14:23:45", "date illisible")
    save("topic", "broken", lines)
    lines = []
    # A picture's shown address that joins what follows into a new picture.
    message(lines, "Paul", DEC, "<img src=\"<img src=\">\"\">w")
    message(lines, "Jean", DEC, "<img src=\"<img src=\">\"x.jpg\">w<br />a <a href=\"<a href=\">\"\">v</a>")
    save("topic", "joined-tags", lines)


def ini_seeds():
    save("ini", "general", "[GENERAL]\r\nnNumForum=3\r\ncPrefURL=http://forum.test/\r\nlAffImg=1\r\n"
                           "[URL]\r\ncURL0=9\r\ncURL1=a=b\r\n;c=d\r\n==e\r\n")
    save("ini", "heads", "[A]\r\n [B]\r\n[C] \r\n[]\r\n[\r\n]\r\n[[d] e]\r\n[ f ]\r\nk=1\r\n")
    save("ini", "bytes", "\xef\xbb\xbf; \xe9t\xe9 \x80\r\nfree text\r\n\r\n  indented = value \t\r\n"
                         "[g\xe9n\xe9ral]\r\nk=\xe9\r\n[\x9cuvre]\r\nk=oe\r\nk=2\r\n")
    save("ini", "numbers", "[S]\r\nneg=-42\r\nmin=-2147483648\r\nmax=2147483647\r\nover=2147483648\r\n"
                           "hex=$7FFFFFFF\r\nblank= 12\r\nt=1\r\nf=0\r\nempty=\r\n")
    save("ini", "breaks", b"[A]\na=1\rb=2\r\n\r\n[B]\nb=1\x00[C]\r\nc=3\r\n")


for kind in ("board", "topic", "ini"):
    os.makedirs(os.path.join(CORPUS, kind), exist_ok=True)
board_seeds()
topic_seeds()
ini_seeds()
