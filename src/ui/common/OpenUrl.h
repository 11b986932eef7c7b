#pragma once
// Addresses from pages and settings go to the system's default handler only
// when they are web or mail addresses: a page must never start a program or
// open a local file.
#include <QString>
#include <QStringList>

namespace qfb {

bool IsOpenableAddress(const QString& address);
// Hands the address to the default browser or mail program; false (and
// nothing done) for any other kind of address.
bool OpenAddress(const QString& address);
// Seam for tests: while set, addresses are recorded here instead of opened.
QStringList*& RecordedOpenedAddresses();

}  // namespace qfb
