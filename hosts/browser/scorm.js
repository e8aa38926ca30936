// The page inside a course platform: the SCORM run-time's API, found in the
// frames that opened the page, gets the learner's answers, the score and the
// status. Without one (a page opened from the disk or a web server) nothing
// here acts. A platform that refuses or throws never stops the drill: every
// call is tried once and its failure dropped, the next Commit sends it all.
'use strict';
(function () {
  // The two run-times by the object they put in a frame, newest first: a
  // platform offering both gets the newer. The depths are the ones the
  // run-times' own discovery algorithms walk.
  const versions = [
    {
      object: 'API_1484_11', depth: 500,
      initialize: 'Initialize', set: 'SetValue', get: 'GetValue', commit: 'Commit', finish: 'Terminate',
      learner: 'cmi.learner_id', interactions: 'cmi.interactions',
      response: 'learner_response', wrong: 'incorrect', duration: iso8601Duration,
    },
    {
      object: 'API', depth: 7,
      initialize: 'LMSInitialize', set: 'LMSSetValue', get: 'LMSGetValue', commit: 'LMSCommit', finish: 'LMSFinish',
      learner: 'cmi.core.student_id', interactions: 'cmi.interactions',
      response: 'student_response', wrong: 'wrong', duration: cmiTimespan,
    },
  ];

  // Only an object with the run-time's functions counts; a frame of another
  // origin cannot be read at all, and is passed over.
  function apiIn(win, version) {
    try {
      const api = win[version.object];
      if (api && ['initialize', 'set', 'get', 'commit', 'finish'].every(call => typeof api[version[call]] === 'function'))
        return api;
    } catch {
      // another origin's frame
    }
    return null;
  }

  // The page's own window and its parents, then the opener and its parents.
  function findApi(version) {
    const walk = start => {
      let win = start;
      for (let step = 0; win && step <= version.depth; ++step) {
        const api = apiIn(win, version);
        if (api) return api;
        let parent = null;
        try { parent = win.parent; } catch { /* gone */ }
        if (!parent || parent === win) break;
        win = parent;
      }
      return null;
    };
    let opener = null;
    try { opener = window.opener; } catch { /* gone */ }
    return walk(window) || (opener && walk(opener));
  }

  // SCORM 2004's durations: PT1H2M3.45S.
  function iso8601Duration(ms) {
    const centis = Math.max(0, Math.round(ms / 10));
    const hours = Math.floor(centis / 360000);
    const minutes = Math.floor(centis / 6000) % 60;
    const seconds = (centis % 6000) / 100;
    return `PT${hours ? hours + 'H' : ''}${minutes ? minutes + 'M' : ''}${seconds}S`;
  }

  // SCORM 1.2's: HHHH:MM:SS.SS.
  function cmiTimespan(ms) {
    const centis = Math.max(0, Math.round(ms / 10));
    const two = n => String(n).padStart(2, '0');
    const hours = Math.min(9999, Math.floor(centis / 360000));
    return `${String(hours).padStart(4, '0')}:${two(Math.floor(centis / 6000) % 60)}:` +
      `${two(Math.floor(centis / 100) % 60)}.${two(centis % 100)}`;
  }

  function timeOfDay(date) {
    return [date.getHours(), date.getMinutes(), date.getSeconds()].map(n => String(n).padStart(2, '0')).join(':');
  }

  function connect() {
    for (const version of versions) {
      const api = findApi(version);
      if (api) return { version, api };
    }
    return null;
  }

  const found = connect();
  if (!found) return;
  const { version, api } = found;
  const scorm2004 = version.object === 'API_1484_11';

  // A call's answer as a string; '' for one that threw.
  const call = (name, ...args) => {
    try {
      return String(api[version[name]](...args));
    } catch {
      return '';
    }
  };
  const set = (element, value) => call('set', element, String(value));
  const get = element => call('get', element);
  const ok = result => result === 'true';

  if (!ok(call('initialize', ''))) return;
  const openedAt = performance.now();
  let open = true;
  const learnerId = get(version.learner);
  // Answers of earlier sessions of the same attempt stay; this one's follow them.
  const earlier = Number.parseInt(get(`${version.interactions}._count`), 10);
  let nextInteraction = Number.isFinite(earlier) && earlier > 0 ? earlier : 0;
  // The pass mark comes from the package's manifest, through the platform.
  const mastery = Number.parseFloat(get(scorm2004 ? 'cmi.scaled_passing_score' : 'cmi.student_data.mastery_score'));
  const hasMastery = Number.isFinite(mastery);

  if (scorm2004) {
    set('cmi.completion_status', 'incomplete');
  } else {
    // 1.2 keeps one status over the sessions of an attempt: a drill already
    // finished is not taken back to incomplete by opening the page again.
    const status = get('cmi.core.lesson_status');
    if (!['completed', 'passed', 'failed'].includes(status)) set('cmi.core.lesson_status', 'incomplete');
  }
  call('commit', '');

  function verdict(a) {
    const at = `${version.interactions}.${nextInteraction++}`;
    set(`${at}.id`, `operation-${a.operation}`);
    set(`${at}.type`, 'choice');
    set(`${at}.${version.response}`, a.chosen);
    set(`${at}.correct_responses.0.pattern`, a.correct);
    set(`${at}.result`, a.chosen === a.correct ? 'correct' : version.wrong);
    set(`${at}.latency`, version.duration(a.latencyMs));
    if (scorm2004) set(`${at}.timestamp`, new Date().toISOString());
    else set(`${at}.time`, timeOfDay(new Date()));
    call('commit', '');
  }

  // The percentage as the final screen shows it.
  function result(a) {
    if (!(a.asked > 0)) return;
    const raw = (a.right * 100 / a.asked).toFixed(2);
    const score = scorm2004 ? 'cmi.score' : 'cmi.core.score';
    set(`${score}.min`, 0);
    set(`${score}.max`, 100);
    set(`${score}.raw`, raw);
    if (scorm2004) {
      const scaled = Number(raw) / 100;
      set('cmi.score.scaled', scaled.toFixed(4));
      set('cmi.completion_status', 'completed');
      if (hasMastery) set('cmi.success_status', scaled >= mastery ? 'passed' : 'failed');
    } else {
      set('cmi.core.lesson_status', hasMastery ? (Number(raw) >= mastery ? 'passed' : 'failed') : 'completed');
    }
    call('commit', '');
  }

  function finish() {
    if (!open) return;
    open = false;
    set(scorm2004 ? 'cmi.session_time' : 'cmi.core.session_time', version.duration(performance.now() - openedAt));
    if (scorm2004) set('cmi.exit', 'normal');
    call('finish', '');
  }

  // Closed, reloaded or navigated away from; a page kept in the back-forward
  // cache may still come back, and everything answered is committed already.
  window.addEventListener('pagehide', event => { if (!event.persisted) finish(); });

  // Called by page.js for each drill it starts, before the drill runs.
  window.debitCreditPlatform = {
    attach(page) {
      const announce = page.announce;
      const ended = page.ended;
      page.login = () => learnerId;
      page.announce = a => {
        if (open && a.kind === 'verdict') verdict(a);
        if (open && a.kind === 'result') result(a);
        if (announce) announce.call(page, a);
      };
      page.ended = status => {
        ended.call(page, status);
        finish();
        // The platform's session is over: a new drill is a new start from the course.
        document.getElementById('restart').hidden = true;
      };
    },
  };
})();
