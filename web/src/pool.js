// A few copies of the worker, each given a few jobs at a time from one queue
// (while one job waits for its file to be read, another decodes): the grid's
// thumbnails wait behind whatever the user just asked for. Across all of
// them, one large decode at a time: a job that asks for the token waits
// until the job holding it has answered.
'use strict';

class WorkerPool {
  constructor(source, size, depth) {
    this.depth = depth;
    this.url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    this.workers = [];
    this.queue = [];
    this.calls = new Map();
    this.nextId = 1;
    this.large = { holder: null, waiting: [] };
    this.largeLog = [];  // [granted, released] of each job that held the token, in page time
    for (let i = 0; i < size; i++) this.workers.push(this.spawn());
  }

  spawn() {
    const slot = { worker: new Worker(this.url), running: 0 };
    slot.worker.onmessage = (event) => this.answer(slot, event.data);
    slot.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(slot, event.message || 'worker error');
    };
    return slot;
  }

  // Runs `op` in a worker (the one numbered `worker`, when given), handing it
  // the buffers in `transfer`; `urgent` jobs go before the queued ones.
  call(op, args, { urgent = false, onProgress = null, worker = null, transfer = [] } = {}) {
    return new Promise((resolve, reject) => {
      const job = { id: this.nextId++, op, args, resolve, reject, onProgress, slot: null, worker, transfer };
      if (urgent) this.queue.unshift(job);
      else this.queue.push(job);
      this.pump();
    });
  }

  // Drops the jobs that have not started.
  cancelQueued(reason) {
    for (const job of this.queue.splice(0)) job.reject(new Error(reason));
  }

  pump() {
    for (let i = 0; i < this.queue.length;) {
      const job = this.queue[i];
      const slot = job.worker === null ? this.workers.reduce((a, b) => (b.running < a.running ? b : a))
        : this.workers[job.worker];
      if (slot.running >= this.depth) {
        if (job.worker === null) return;
        i++;
        continue;
      }
      this.queue.splice(i, 1);
      job.slot = slot;
      slot.running++;
      this.calls.set(job.id, job);
      slot.worker.postMessage({ id: job.id, op: job.op, args: job.args }, job.transfer);
    }
  }

  answer(slot, message) {
    const job = this.calls.get(message.id);
    if (!job) return;
    if (message.progress) {
      if (job.onProgress) job.onProgress(...message.progress);
      return;
    }
    if (message.want !== undefined) {
      this.askLarge(job);
      return;
    }
    this.calls.delete(message.id);
    slot.running--;
    this.releaseLarge(job);
    if ('error' in message) job.reject(new Error(message.error));
    else job.resolve(message.result);
    this.pump();
  }

  askLarge(job) {
    const large = this.large;
    if (large.holder === job) {
      job.slot.worker.postMessage({ grant: job.id });
    } else if (large.holder === null) {
      this.grantLarge(job);
    } else {
      large.waiting.push(job);
    }
  }

  grantLarge(job) {
    this.large.holder = job;
    job.large = [performance.now(), null];
    this.largeLog.push(job.large);
    job.slot.worker.postMessage({ grant: job.id });
  }

  releaseLarge(job) {
    const large = this.large;
    large.waiting = large.waiting.filter((j) => j !== job);
    if (large.holder !== job) return;
    large.holder = null;
    job.large[1] = performance.now();
    const next = large.waiting.shift();
    if (next) this.grantLarge(next);
  }

  // A worker that died takes its jobs with it; a new one takes its place.
  fail(slot, reason) {
    for (const [id, job] of this.calls) {
      if (job.slot !== slot) continue;
      this.calls.delete(id);
      this.releaseLarge(job);
      job.reject(new Error(reason));
    }
    slot.worker.terminate();
    const index = this.workers.indexOf(slot);
    this.workers[index] = this.spawn();
    this.pump();
  }
}
