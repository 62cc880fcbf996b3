// Stand-in for the driver framework's resources: the platform's resources plus the
// hooks through which the framework resolves and connects the driver's internal
// elements, and the framework's own configuration keys and help.
//
// By default a driver has no internal element. A driver derives its resources from
// this class; constructing the object registers it with the framework (the latest
// one constructed serves; when it is destroyed, the latest one still alive), so a
// static object needs no start-up order.
//
// Start-up as the framework runs it: for each of `getNumberOfDpNames` names
// `getDpName4Query`, then `setDpIdentifier` with the name's identifier (all zero for a
// name the platform does not know), again until `allIdsGot`; then for each of
// `getNumberOfIds2Connect` identifiers `getId2Connect`, connecting every one that is
// not all zero; each first value goes to `answer4DpId`, every later one of an
// identifier for which `isInternalDpId` gives INTERNAL_DP_ID to
// `HWService::hotLink2Internal`.
#pragma once

#include "CharString.hxx"
#include "DpIdentifier.hxx"
#include "Resources.hxx"
#include "Variable.hxx"

class DrvRsrce : public Resources {
 public:
  // `isInternalDpId` of an element that the driver owns.
  static constexpr int INTERNAL_DP_ID = 17;

  DrvRsrce();
  DrvRsrce(const DrvRsrce&) = delete;
  DrvRsrce& operator=(const DrvRsrce&) = delete;
  virtual ~DrvRsrce();

  // The base: 0.
  virtual int getNumberOfDpNames();
  // The base: the empty text.
  virtual const CharString& getDpName4Query(int index);
  // The base: true.
  virtual bool allIdsGot();
  // The base: false.
  virtual bool setDpIdentifier(const CharString& name, const DpIdentifier& id);
  // The base: 0.
  virtual int getNumberOfIds2Connect();
  // The base: an all-zero identifier.
  virtual const DpIdentifier& getId2Connect(int index);
  // The base: 0.
  virtual int isInternalDpId(const DpIdentifier& id);
  // The first value of a connected identifier; the driver owns and deletes `value`.
  // The base deletes it.
  virtual void answer4DpId(const DpIdentifier& id, Variable* value);

  // Takes the current configuration entry (`Resources::getKeyWord`) when it is one of
  // the framework's own keys: "addressFile" (a file of address configurations, see
  // DriverPlatform.hxx) and "runTime" (milliseconds of main loop before the orderly
  // end; 0 runs until stopped; a value that does not read is reported on standard
  // error and ignored) and "keepRecords" (0 switches off the framework's records, the
  // platform's record of requests and its value archive until their `reset`, 1 on;
  // reported and ignored otherwise). False for any other key.
  static bool commonKeyWord();
  // The framework's help text, on standard output.
  static void printHelp();

  // The resources serving the framework, or null.
  static DrvRsrce* registered();
};
