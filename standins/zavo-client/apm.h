#ifndef ZAVO_CLIENT_APM_H
#define ZAVO_CLIENT_APM_H

class imapHw2Kiv;
class iqelProp;
class kivData;
class qelHandler;
class qelTag;

// An access method of the client library: how a connection's property is
// subscribed, read, converted per mapping and written. qellib_apmCreate makes
// it; the connection owns it. begin, end and watchdog may throw ManException;
// the handle operations throw qelHandlerEx, or qelHandlerExCrit when the
// failure is critical.
class apm {
 public:
  explicit apm(int id) : m_Id(id) {}

  virtual apm* dup() const = 0;
  // Prepares a newly made method; called by the library.
  virtual void initialise() = 0;
  // Bracket the conversions of one delivered property.
  virtual void begin(iqelProp* prop) = 0;
  virtual void end(iqelProp* prop) = 0;
  // Told that the mapping's value became valid or invalid; false: ignore it.
  virtual bool validate(iqelProp* prop, bool valid, imapHw2Kiv* map) = 0;
  // Converts a received tag for the mapping; may clear the tag's valid flag.
  virtual bool in(iqelProp* prop, qelTag* tag, imapHw2Kiv* map) = 0;
  // Converts a tag to be written for the mapping.
  virtual bool out(iqelProp* prop, qelTag* tag, imapHw2Kiv* map) = 0;
  virtual void monitorOn(qelHandler& handle, const imapHw2Kiv* map) = 0;
  virtual void monitorOff(qelHandler& handle, const imapHw2Kiv* map) = 0;
  // A new data set the caller owns, or null.
  virtual kivData* syncGet(qelHandler& handle, const imapHw2Kiv* map) = 0;
  // The reply arrives through the handle's reply handler.
  virtual void asyncGet(qelHandler& handle, const imapHw2Kiv* map) = 0;
  // False: the driver drops the watchdog property.
  virtual bool watchdog() = 0;
  virtual ~apm() = default;

  int m_Id;

 protected:
  apm(const apm&) = default;
  apm& operator=(const apm&) = delete;
};

#endif
