#include "frontends/fias/FiasLinkRecords.h"

#include <utility>

#include "frontends/fias/FiasKeys.h"

TFiasRecord LinkRecord(const std::string& id, TDateTime now) {
  TFiasRecord record;
  record.Id = id;
  record.Add("DA", FiasDate(now)).Add("TI", FiasTime(now));
  return record;
}

std::vector<TFiasRecord> LinkDescription(const std::string& version, TDateTime now) {
  std::vector<TFiasRecord> records;
  TFiasRecord description = LinkRecord("LD", now);
  description.Add("V#", version).Add("IF", "DL");
  records.push_back(std::move(description));
  // The records the service takes and sends, with the fields it reads or writes.
  const std::pair<const char*, const char*> described[] = {
      // The card's number goes back in the KA's $2; FIAS has it in the KR or the KA, not both.
      {"KR", "KCKTRNWSGAGDDTGNG#DATI"},
      {"KD", "KCRNWSGNG#DATI"},
      {"KZ", "KCWSDATIASCTRNGDDT"},
      {"KA", "ASCTKCWSG#DATI$2"},
  };
  for (const auto& [id, fields] : described) {
    TFiasRecord record;
    record.Id = "LR";
    record.Add("RI", id).Add("FL", fields);
    records.push_back(std::move(record));
  }
  records.push_back(LinkRecord("LA", now));
  return records;
}
