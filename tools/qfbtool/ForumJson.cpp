/*
 * Streams a parsed board or topic as JSON, walking the records once and passing each field
 * straight to JsonOut. JsonOut places commas and indentation from the order of calls, so each
 * value inside an object must follow its Key and each Begin needs its End. Both writers close
 * their root object after the same list of authors. Neither reports a failed write nor calls
 * Finish: that is left to the caller.
 */
#include "qfbtool/ForumJson.h"

#include "text/DateTime.h"

namespace qfbtool {

namespace {

// Needs an object already open in out, since it starts with a key. An empty list still gives
// "authors": [].
void WriteAuthors(JsonOut& out, const qfb::TStringList& authors) {
  out.Key("authors");
  out.BeginArray();
  for (const auto& a : authors) out.Text(a);
  out.EndArray();
}

}  // namespace

void WriteBoardJson(JsonOut& out, const qfb::TEnrForum& forum, const qfb::TStringList& authors) {
  out.BeginObject();
  out.Key("discussions");
  out.BeginArray();
  // The elements are pointers followed without a test, so none may be null; the same holds for the
  // messages of a topic.
  for (const auto& d : forum.Discs) {
    out.BeginObject();
    out.Key("title");
    out.Text(d->Title);
    out.Key("preview");
    out.Text(d->Preview);
    out.Key("author");
    out.Text(d->Author);
    out.Key("authorLinked");
    out.Bool(d->AuthorLinked);
    out.Key("topicId");
    // Goes out as a quoted string, unlike the counts and colours.
    out.Text(d->TopicId);
    out.Key("nbMess");
    out.Int(d->NbMess);
    out.Key("lastDate");
    out.Text(qfb::IsoDateTimeText(d->LastDate));
    out.Key("textColour");
    out.Int(d->TextColour);
    out.EndObject();
  }
  out.EndArray();
  WriteAuthors(out, authors);
  out.EndObject();
}

void WriteTopicJson(JsonOut& out, const qfb::TEnrDisc& disc, const qfb::TStringList& authors) {
  out.BeginObject();
  out.Key("messages");
  out.BeginArray();
  for (const auto& m : disc.Messages) {
    out.BeginObject();
    out.Key("title");
    out.Text(m->Title);
    out.Key("author");
    out.Text(m->Author);
    out.Key("postDate");
    out.Text(qfb::IsoDateTimeText(m->PostDate));
    out.Key("textColour");
    out.Int(m->TextColour);
    out.Key("backColour");
    out.Int(m->BackColour);
    out.Key("linkKinds");
    out.Int(m->LinkKinds);
    out.Key("texts");
    out.BeginArray();
    for (const auto& t : m->Texts) {
      out.BeginObject();
      out.Key("kind");
      out.Int(t.Kind);
      out.Key("text");
      out.Text(t.Text);
      out.EndObject();
    }
    out.EndArray();
    out.Key("links");
    out.BeginArray();
    for (const auto& l : m->Links) {
      out.BeginObject();
      out.Key("start");
      // Start and length go out as they stand, while Text turns strings into UTF-8, where an
      // accented letter takes two bytes. They therefore do not count bytes of the printed text.
      out.Int(l.Start);
      out.Key("length");
      out.Int(l.Length);
      out.Key("url");
      out.Text(l.Url);
      out.EndObject();
    }
    out.EndArray();
    out.Key("images");
    out.BeginArray();
    for (const auto& i : m->Images) {
      out.BeginObject();
      out.Key("kind");
      out.Int(i.Kind);
      out.Key("url");
      out.Text(i.Url);
      out.Key("label");
      out.Text(i.Label);
      out.EndObject();
    }
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
  WriteAuthors(out, authors);
  out.EndObject();
}

}  // namespace qfbtool
