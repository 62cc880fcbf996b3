/*
 * Registers elements and connects and disconnects them as one list. It also logs answer-group
 * errors and resolves element names and paths. add keeps each element in m_connMap for lookup and
 * in m_connList for requests. connect counts the connects the platform took, which is how the
 * hotlink callback matches answers.
 */
#include "dpeAnswer.h"

#include <memory>

#include "ErrClass.hxx"
#include "ManLog.h"
#include "Manager.hxx"
#include "dpePvssLock.h"

DpIdentifier dpeAnswer::add(const CharString& name, dpe_vars* value) {
  DpIdentifier id;
  // Throws for an unknown name before anything is recorded.
  dpeExists(name, id);
  auto record = std::make_unique<conn_point>(conn_point{id, value});
  m_connMap.add(record.get());
  // Released only after add succeeds; from then on m_connMap holds the record.
  record.release();
  m_connList.append(id);
  return id;
}

void dpeAnswer::connect() {
  // A refused connect is not raised: it ends as a time-out.
  awaitRequest(
      this, m_ConnectsTaken + 1,
      [this](WaitForAnswer*) {
        const bool taken = Manager::dpConnect(m_connList, Manager::eventId, this, true);
        // Counted only when taken, so the n-th answer matches ticket n.
        if (taken) ++m_ConnectsTaken;
        return taken;
      },
      "dpeAnswer::connect - ");
}

void dpeAnswer::disconnect() {
  const dpePvssLock lock;
  Manager::dpDisconnect(m_connList, this, Manager::eventId);
}

bool dpeAnswer::hasError(const AnswerGroup* group) {
  const ErrClass* error = group->getErrorPtr();
  if (error == nullptr) return false;
  log(ETYP_ANY, "dpGet/Set error on " + m_Name + " - " + error->getErrorText(error->getErrorId()), true);
  return true;
}

void dpeAnswer::modify(DpIdentifier&, dpe_vars*) {}

void dpeAnswer::dpeExists(const CharString& name, DpIdentifier& id) {
  if (!Manager::getId(name, id)) throw dpeAnswerEx(name + " doesn't exist");
}

CharString dpeAnswer::dpeGetPath(const dpeDesc* desc) {
  if (desc->m_dpeAlias == nullptr) return CharString(desc->m_dpeName);
  CharString path;
  // An alias the platform cannot resolve is used as its own text.
  if (!Manager::getName(CharString(desc->m_dpeAlias), path)) path = desc->m_dpeAlias;
  if (desc->m_dpeName != nullptr) path += desc->m_dpeName;
  return path;
}
