#include "station/EngineerPin.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <array>

namespace qvr::station {

namespace {

// Enough to make each guess at a stolen settings file cost a tenth of a
// second or so, little enough for a PIN typed at the bench.
constexpr int Rounds = 100'000;
constexpr std::size_t SaltBytes = 16;
constexpr int KeyBytes = 32;

QSettings Settings() { return QSettings("qvr-download", "qvr-station"); }

QByteArray KeyOf(const QString& pin, const QByteArray& salt, int rounds) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, rounds, KeyBytes);
}

// Every byte looked at whatever the first difference: the time it takes
// tells nothing of how much of a guess was right.
bool SameInConstantTime(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

bool HasEngineerPin() { return Settings().contains("engineer/key"); }

void SetEngineerPin(const QString& pin) {
  std::array<quint32, SaltBytes / sizeof(quint32)> words{};
  QRandomGenerator::system()->generate(words.begin(), words.end());
  const QByteArray salt(reinterpret_cast<const char*>(words.data()), sizeof words);
  QSettings settings = Settings();
  settings.setValue("engineer/salt", salt.toBase64());
  settings.setValue("engineer/rounds", Rounds);
  settings.setValue("engineer/key", KeyOf(pin, salt, Rounds).toBase64());
}

bool IsEngineerPin(const QString& pin) {
  const QSettings settings = Settings();
  const QByteArray key = QByteArray::fromBase64(settings.value("engineer/key").toByteArray());
  const QByteArray salt = QByteArray::fromBase64(settings.value("engineer/salt").toByteArray());
  const int rounds = settings.value("engineer/rounds").toInt();
  if (key.isEmpty() || salt.isEmpty() || rounds <= 0) return false;
  return SameInConstantTime(KeyOf(pin, salt, rounds), key);
}

}  // namespace qvr::station
