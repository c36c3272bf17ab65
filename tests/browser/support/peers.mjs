// Loopback peers of a station under test: a TCP label printer that records every connection's
// bytes, and a TCP scale speaking the A&D text protocol whose weight and stability a test sets.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

// A wait looks again soon at first and less often the longer it lasts: each look is a query, a
// command or a page read, which takes processor time from the station the test waits for.
const FIRST_POLL_WAIT_MS = 20;
const LONGEST_POLL_WAIT_MS = 100;

/**
 * Resolves once `check()` is truthy (its value), rejects with `what` after `timeoutMs`. The
 * default limit only bounds a wait for a state that never comes: a two-processor machine busy
 * with other suites takes several times longer to reach one than an idle machine.
 */
export const WAIT_LIMIT_MS = 30_000;
export async function waitUntil(check, what, timeoutMs = WAIT_LIMIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (let pause = FIRST_POLL_WAIT_MS; ; pause = Math.min(pause * 1.5, LONGEST_POLL_WAIT_MS)) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, pause));
  }
}

function listen(server, port = 0) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server.address().port));
  });
}

// Node binds no TCP socket without listening on it, so the holder is a small program of its own.
// It ends when its standard input closes: at release(), or when this test process ends.
const PORT_HOLDER = [
  'import socket, sys',
  'holder = socket.socket()',
  'holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)',
  'holder.bind(("127.0.0.1", 0))',
  'print(holder.getsockname()[1], flush=True)',
  'sys.stdin.read()',
].join('\n');

/**
 * A port of 127.0.0.1 held by a socket bound to it that never listens, until `release()`. A
 * connection to it is refused, and the kernel gives it to no other program binding port 0 (the
 * C++ tests and the other browser tests run their stations and peers beside this one), so it
 * stays refused, and a listener of this test's (node sets SO_REUSEADDR, as the holder does) or
 * a station's that binds with SO_REUSEADDR can take it while it is held. A port found free and
 * let go is the next one the kernel may hand to anyone.
 */
export async function holdPort() {
  const child = spawn('python3', ['-c', PORT_HOLDER], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const port = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(Number(text.trim()));
    });
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`the port holder ended with ${code} before it held a port`)));
  });
  // A holder left by a failed test does not keep the test run going.
  child.stdout.destroy();
  child.stdin.unref();
  child.unref();
  return {
    port,
    release: async () => {
      child.stdin.end();
      await exited;
    },
  };
}

function closer(server, sockets) {
  return () =>
    new Promise((resolve) => {
      for (const socket of sockets) socket.destroy();
      server.close(() => resolve());
    });
}

/** Whether a connection's bytes are nothing but status queries (ZPL "~HS", TSPL ESC ! ?): no label. */
export function onlyStatusQueries(bytes) {
  return bytes.length > 0 && bytes.toString('latin1').replaceAll('~HS\r\n', '').replaceAll('\x1b!?', '') === '';
}

/**
 * A printer on 127.0.0.1 that never answers: `jobs` holds one Buffer per connection that sent
 * bytes, in the order the connections ended; a connection that only asked the printer's status
 * (the station asks it at start, as a chip) is no job and only counted in `statusQueries`.
 */
export async function startLoopbackPrinter() {
  const jobs = [];
  let statusQueries = 0;
  const sockets = new Set();
  const server = createServer((socket) => {
    sockets.add(socket);
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', () => {});
    socket.on('close', () => {
      sockets.delete(socket);
      if (chunks.length === 0) return;
      const bytes = Buffer.concat(chunks);
      if (onlyStatusQueries(bytes)) statusQueries += 1;
      else jobs.push(bytes);
    });
    socket.on('end', () => socket.end());
  });
  const port = await listen(server);
  return {
    port,
    jobs,
    get statusQueries() {
      return statusQueries;
    },
    /** The jobs after the first `from`, once there are `count` of them. */
    async waitForJobs(from, count, timeoutMs = WAIT_LIMIT_MS) {
      await waitUntil(() => jobs.length >= from + count, `${count} print job(s) after ${from} (got ${jobs.length - from})`, timeoutMs);
      return jobs.slice(from, from + count);
    },
    close: closer(server, sockets),
  };
}

/**
 * A scale on 127.0.0.1 that answers every poll with one A&D frame ("ST,+001.234  kg" or "US,...")
 * of the weight and stability last set.
 */
export async function startTcpScale() {
  let weight = 0;
  let stable = true;
  let polls = 0;
  // What the scale answered lately, and when: a walk that fails can tell what the station read.
  const answers = [];
  const sockets = new Set();
  const frame = () => `${stable ? 'ST' : 'US'},${weight < 0 ? '-' : '+'}${Math.abs(weight).toFixed(3).padStart(8, '0')}  kg\r\n`;
  const server = createServer((socket) => {
    sockets.add(socket);
    socket.on('data', () => {
      polls += 1;
      answers.push({ at: Date.now(), kg: weight, stable });
      if (answers.length > 20_000) answers.splice(0, 10_000);
      socket.write(frame());
    });
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
  });
  const port = await listen(server);
  return {
    port,
    /** How many polls the scale has answered. */
    get polls() {
      return polls;
    },
    /** The latest answers, oldest first: `{ at` (ms since the epoch)`, kg, stable }`. */
    get answers() {
      return answers;
    },
    /** The weight last set, in kilograms. */
    get weight() {
      return weight;
    },
    set(kg, isStable = true) {
      weight = kg;
      stable = isStable;
    },
    close: closer(server, sockets),
  };
}

/**
 * A scale on 127.0.0.1 that sends one Massa-K continuous frame ("S 1.234" stable, "U 1.234"
 * moving) when a station connects and then only when its weight or stability changes; it never
 * answers anything. `frames` counts what it sent.
 */
export async function startPushScale() {
  let weight = 0;
  let stable = true;
  let frames = 0;
  const sockets = new Set();
  const frame = () => `${stable ? 'S' : 'U'} ${weight.toFixed(3)}\r\n`;
  const send = (socket) => {
    frames += 1;
    socket.write(frame());
  };
  const server = createServer((socket) => {
    sockets.add(socket);
    send(socket);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
  });
  const port = await listen(server);
  return {
    port,
    get frames() {
      return frames;
    },
    set(kg, isStable = true) {
      if (kg === weight && isStable === stable) return;
      weight = kg;
      stable = isStable;
      for (const socket of sockets) send(socket);
    },
    close: closer(server, sockets),
  };
}

/** The three "~HS" lines of a ZPL printer that is ready: paper in, head closed, nothing paused. */
export const ZPL_READY_STATUS = '\x02030,0,0,0245,000,0,0,0,000,0,0,0\x03\r\n\x02000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n\x021234,0\x03\r\n';
/** The same answer of a ZPL printer that is paused (its first line's pause flag set). */
export const ZPL_PAUSED_STATUS = ZPL_READY_STATUS.replace('\x02030,0,0,', '\x02030,0,1,');
const STATUS_QUERY = '~HS\r\n';

/**
 * A ZPL printer on 127.0.0.1 that behaves per connection as armed: each connection that sends
 * bytes takes the next behaviour of `arm(...)` ('print' when none is left): 'print' reads the label and closes
 * after the station's end; 'reset-after-label' reads up to the label's end (^XZ) and resets the
 * connection; 'reset-after-byte' reads one byte and resets; 'never-read' lets its network stack take
 * the label and never reads it, so it answers nothing on that connection. `refuse()` stops listening on the port
 * (connections are refused; the port stays the printer's) until `listen()`. `connections` holds { behaviour, bytes } per
 * connection that sent bytes, in the order they closed.
 * A connection that starts with "~HS" is a status query: it takes no behaviour and is not in
 * `connections`. After `answerStatus()` it answers "~HS" as a ready printer: status queries are
 * answered, and a 'print' connection answers each query that follows its label (in the rhythm of
 * `answerRhythm`); a resetting one answers none. `holdAnswers()` keeps a label's answer back until `releaseAnswers()`, so a
 * test acts while that label's print still runs.
 */
export async function startArmedPrinter() {
  const armed = [];
  const connections = [];
  const sockets = new Set();
  let answersStatus = false;
  let statusReply = ZPL_READY_STATUS;
  let rhythm = 'each-query';
  let unansweredStatusConnections = 0;
  let statusQueries = 0;
  // While answers are held, queries that follow a label wait for `releaseAnswers()`.
  let answersHeld = false;
  const waitingAnswers = new Set();
  const handle = (socket) => {
    sockets.add(socket);
    // A connection takes its behaviour with its first byte: the station's probes, which
    // connect and send nothing, leave the armed behaviours to the labels.
    let behaviour = null;
    const chunks = [];
    let reset = false;
    let answered = 0;
    // How many connections had only asked the status when this one began.
    let statusBefore = 0;
    const record = () => behaviour !== null && !behaviour.startsWith('status') && connections.push({ behaviour, bytes: Buffer.concat(chunks), statusBefore });
    const resetNow = () => {
      if (reset) return;
      reset = true;
      socket.pause();
      socket.resetAndDestroy();
    };
    // The chunks that brought a status query, for a printer that answers once per chunk.
    let queryChunks = 0;
    const answerQueries = () => {
      if (answersHeld && behaviour !== 'status') {
        waitingAnswers.add(answerQueries);
        return;
      }
      const queries = Buffer.concat(chunks).toString('latin1').split(STATUS_QUERY).length - 1;
      const owed = rhythm === 'per-chunk' ? queryChunks : rhythm === 'first-only' ? Math.min(queries, 1) : rhythm === 'twice' ? 2 * queries : queries;
      for (; answered < owed; answered += 1) socket.write(statusReply, 'latin1');
    };
    socket.on('data', (chunk) => {
      if (reset) return;
      if (chunk.toString('latin1').includes(STATUS_QUERY)) queryChunks += 1;
      // A status query (the station's chip asks one at start) takes no behaviour, answered or not.
      if (behaviour === null && chunk.toString('latin1').startsWith('~HS')) {
        behaviour = 'status';
        statusQueries += 1;
        if (unansweredStatusConnections > 0) {
          unansweredStatusConnections -= 1;
          behaviour = 'status-unanswered';
        }
      }
      if (behaviour === null) statusBefore = statusQueries;
      behaviour ??= armed.shift() ?? 'print';
      if (behaviour === 'status-unanswered') return;
      if (behaviour === 'reset-after-byte') {
        chunks.push(chunk.subarray(0, 1));
        resetNow();
        return;
      }
      chunks.push(chunk);
      if (behaviour === 'never-read') return;
      if (behaviour === 'reset-after-label' && Buffer.concat(chunks).includes('^XZ')) resetNow();
      else if (answersStatus) answerQueries();
    });
    socket.on('error', () => {});
    socket.on('end', () => socket.end());
    socket.on('close', () => {
      sockets.delete(socket);
      record();
    });
  };
  // The port stays held while the printer refuses, so nobody else's listener takes it meanwhile.
  const hold = await holdPort();
  const port = hold.port;
  let server = createServer(handle);
  await listen(server, port);
  return {
    port,
    connections,
    arm(...behaviours) {
      armed.push(...behaviours);
    },
    /** From now on answers "~HS" with `reply` (a ready printer's answer unless given). */
    answerStatus(reply = ZPL_READY_STATUS) {
      answersStatus = true;
      statusReply = reply;
    },
    /**
     * How the answers follow the queries of a connection: 'each-query' (one per query), 'per-chunk'
     * (one per chunk of bytes that brought queries, however many), 'first-only' (only the first
     * query) or 'twice' (two per query). Any but the first cannot prove a label.
     */
    answerRhythm(value) {
      rhythm = value;
    },
    /** The next `count` connections that only ask the status get no answer (a printer still starting). */
    leaveStatusUnanswered(count = 1) {
      unansweredStatusConnections += count;
    },
    /** From now on the answer to a query behind a label waits (the label's print runs) until `releaseAnswers()`. */
    holdAnswers() {
      answersHeld = true;
    },
    /** How many connections only asked the status (each label's `statusBefore` counts those before it). */
    get statusQueries() {
      return statusQueries;
    },
    /** How many labels wait for their held answer. */
    get answersWaiting() {
      return waitingAnswers.size;
    },
    releaseAnswers() {
      answersHeld = false;
      const waiting = [...waitingAnswers];
      waitingAnswers.clear();
      for (const answer of waiting) answer();
    },
    /** The connections after the first `from`, once there are `count` of them. */
    async waitForConnections(from, count, timeoutMs = 15_000) {
      await waitUntil(() => connections.length >= from + count, `${count} printer connection(s) after ${from} (got ${connections.length - from})`, timeoutMs);
      return connections.slice(from, from + count);
    },
    async refuse() {
      await closer(server, sockets)();
    },
    async listen() {
      server = createServer(handle);
      await listen(server, port);
    },
    async close() {
      await closer(server, sockets)();
      await hold.release();
    },
  };
}
