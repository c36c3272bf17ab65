// The operator session context every page reads: the logged-in operator (or the demo operator),
// a refresh and a logout.

import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { desktopBridge } from '../bridge/pageShell';
import { asOperator, type LogoutReply, type Operator } from './operator';

export interface OperatorSession {
  operator: Operator | null;
  isDemo: boolean;
  refresh: () => Promise<void>;
  logout: () => Promise<LogoutReply>;
}

const OUTSIDE: OperatorSession = {
  operator: null,
  isDemo: false,
  refresh: async () => {},
  logout: async () => ({ ok: false }),
};

const OperatorSessionContext = createContext<OperatorSession>(OUTSIDE);

export function demoOperator(stationUuid: string | null, fullName: string): Operator {
  return { uuid: stationUuid || 'demo-operator', full_name: fullName, short_code: '00' };
}

export function OperatorSessionProvider({
  demo,
  children,
}: {
  demo: Operator | null;
  children: ReactNode;
}) {
  const [operator, setOperator] = useState<Operator | null>(null);

  const refresh = useCallback(async () => {
    if (demo) return;
    try {
      setOperator(asOperator(await desktopBridge()?.invoke('session:get')));
    } catch {
      setOperator(null);
    }
  }, [demo]);

  useEffect(() => {
    if (demo) return;
    void refresh();
    return desktopBridge()?.on('session-changed', (payload) => setOperator(asOperator(payload)));
  }, [demo, refresh]);

  const logout = useCallback(async (): Promise<LogoutReply> => {
    if (demo) return { ok: false, reason: 'demo' };
    try {
      const reply = await desktopBridge()?.invoke('session:logout');
      if (!reply || reply.ok) {
        setOperator(null);
        return reply ?? { ok: true };
      }
      return reply;
    } catch {
      // The back end could not be asked; the station must not stay locked to this operator.
      setOperator(null);
      return { ok: true };
    }
  }, [demo]);

  const value = useMemo<OperatorSession>(
    () => ({ operator: demo ?? operator, isDemo: demo !== null, refresh, logout }),
    [demo, operator, refresh, logout],
  );
  return <OperatorSessionContext.Provider value={value}>{children}</OperatorSessionContext.Provider>;
}

export function useOperatorSession(): OperatorSession {
  return useContext(OperatorSessionContext);
}
