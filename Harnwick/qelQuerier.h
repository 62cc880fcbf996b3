#ifndef HARNWICK_QELQUERIER_H
#define HARNWICK_QELQUERIER_H

class qelHWService;

// The work of the querier thread, one pass at a time, so that the passes can
// run on a virtual clock without the thread: every connection queued on
// theQuerier before the pass is read, once per entry.
class qelQuerier {
 public:
  explicit qelQuerier(qelHWService& service) : m_Service(service) {}

  // Reads the connections queued now, stopping once s_Exit is set; those
  // queued meanwhile wait for the next pass. The caller holds no lock.
  void pass();

 private:
  qelHWService& m_Service;
};

#endif
