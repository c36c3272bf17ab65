// Operator login: large touch cards of the station's active operators; a PIN on the keypad
// where the operator has one. The back end checks the PIN. Выйти stops the station from here
// too, as the sidebar's exit does once an operator is in.

import { Loader2, LogOut, RefreshCw, User, Users } from 'lucide-react';
import { lazy, Suspense, useCallback, useEffect, useState } from 'react';
import { desktopBridge } from '../bridge/pageShell';
import { useTexts } from '../i18n/useTexts';
import type { Operator } from './operator';
import { useOperatorSession } from './session';

const NumericKeypad = lazy(() => import('../dialogs/NumericKeypad'));

export function LoginScreen({ onContinueWithout }: { onContinueWithout: () => void }) {
  const { t } = useTexts();
  const session = useOperatorSession();
  const [operators, setOperators] = useState<Operator[]>([]);
  const [lastUuid, setLastUuid] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [pinFor, setPinFor] = useState<Operator | null>(null);
  const [pin, setPin] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [importing, setImporting] = useState(false);

  const loadList = useCallback(async () => {
    setLoading(true);
    try {
      const reply = await desktopBridge()?.invoke('operators:list');
      setOperators(Array.isArray(reply?.operators) ? reply!.operators : []);
      setLastUuid(reply?.lastOperatorUuid ?? null);
    } catch {
      setOperators([]);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void loadList();
    return desktopBridge()?.on('data-updated', () => void loadList());
  }, [loadList]);

  const login = async (uuid: string, typedPin: string) => {
    setBusy(true);
    setError(null);
    try {
      const reply = await desktopBridge()?.invoke('session:set', { uuid, pin: typedPin });
      if (reply?.ok) await session.refresh();
      else setError(t(reply?.reason === 'bad_pin' ? 'operator.wrongPin' : 'operator.loginFailed'));
    } catch {
      setError(t('operator.loginFailed'));
    } finally {
      setBusy(false);
    }
  };

  const choose = (operator: Operator) => {
    setError(null);
    if (operator.has_pin) {
      setPin('');
      setPinFor(operator);
    } else {
      void login(operator.uuid, '');
    }
  };

  const runImport = async () => {
    setImporting(true);
    setError(null);
    try {
      await desktopBridge()?.invoke('offline-import');
    } catch {
      // The import tells its own outcome in its dialog; the list below shows what arrived.
    }
    setImporting(false);
    await loadList();
  };

  return (
    <div className="flex h-full items-center justify-center overflow-auto bg-[radial-gradient(circle_at_top,_#d1fae5,_#fafafa_60%)] p-6 dark:bg-[radial-gradient(circle_at_top,_#064e3b,_#0a0a0a_60%)]">
      <div className="flex w-full max-w-3xl flex-col items-center gap-6">
        <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-emerald-600 text-white shadow-lg">
          <Users size={32} />
        </div>
        <h1 className="text-3xl font-bold text-neutral-900 dark:text-white">{t('operator.selectOperator')}</h1>
        {error && (
          <div role="alert" className="w-full rounded-xl border border-red-300 bg-red-50 px-4 py-3 text-center font-medium text-red-700 dark:border-red-800 dark:bg-red-950 dark:text-red-300">
            {error}
          </div>
        )}
        {loading ? (
          <div className="text-2xl text-neutral-400">…</div>
        ) : operators.length > 0 ? (
          <div className="grid w-full grid-cols-2 gap-4 md:grid-cols-3">
            {operators.map((operator) => (
              <button
                key={operator.uuid}
                type="button"
                data-operator-uuid={operator.uuid}
                disabled={busy}
                onClick={() => choose(operator)}
                className={`flex min-h-32 flex-col items-center justify-center gap-2 !rounded-2xl border-2 !bg-white p-5 shadow-sm hover:border-emerald-500 dark:!bg-neutral-900 ${
                  operator.uuid === lastUuid ? 'border-emerald-500 ring-4 ring-emerald-200 dark:ring-emerald-900' : 'border-neutral-200 dark:border-neutral-800'
                }`}
              >
                <User size={32} className="text-emerald-600" />
                <span className="text-lg font-bold">{operator.full_name}</span>
                {operator.short_code ? (
                  <span className="font-mono text-sm text-neutral-500">{operator.short_code}</span>
                ) : null}
              </button>
            ))}
          </div>
        ) : (
          <div className="flex w-full max-w-md flex-col gap-4 rounded-2xl border border-neutral-200 bg-white p-6 text-center shadow-sm dark:border-neutral-800 dark:bg-neutral-900">
            <p className="text-neutral-600 dark:text-neutral-300">{t('operator.noOperators')}</p>
            <button
              type="button"
              disabled={importing}
              onClick={() => void runImport()}
              className="flex h-12 items-center justify-center gap-2 !bg-emerald-600 font-semibold text-white"
            >
              <RefreshCw size={18} className={importing ? 'animate-spin' : ''} />
              {t('operator.sync')}
            </button>
            <button type="button" className="h-12" onClick={onContinueWithout}>
              {t('operator.continueWithout')}
            </button>
          </div>
        )}
        <button type="button" data-testid="login-exit" className="flex h-12 items-center justify-center gap-2 px-6 font-semibold text-red-600 dark:text-red-400" onClick={() => desktopBridge()?.send('quit-app')}>
          <LogOut size={18} />
          {t('operator.exit')}
        </button>
      </div>
      {pinFor && (
        <Suspense fallback={<Loader2 className="animate-spin" />}>
          <NumericKeypad
            value={pin}
            mask
            title={`${t('operator.enterPin')} — ${pinFor.full_name}`}
            confirmLabel={t('operator.login')}
            onUpdate={(next) => {
              setPin(next);
              setError(null);
            }}
            onConfirm={() => {
              const operator = pinFor;
              setPinFor(null);
              void login(operator.uuid, pin);
            }}
            onClose={() => {
              setPinFor(null);
              setPin('');
            }}
          />
        </Suspense>
      )}
    </div>
  );
}
