// Removes wrongly recorded packs from the open box and boxes from the open pallet, one at a
// time after a confirmation; deleted items stay listed with their badge.

import { Loader2, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { desktopBridge } from '../bridge/pageShell';
import { useTexts } from '../i18n/useTexts';
import { Modal } from './Modal';
import { DialogHeader } from '../shared/ui';

export interface DeleteItemsDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onDeleted?: () => void;
  nomenclatureId?: number | string | null;
}

interface Item {
  id: number | string;
  number?: string | number;
  status?: string;
  weight_netto?: number | null;
}

interface PalletContent {
  openBox?: { number?: string | number } | null;
  packsInCurrentBox?: Item[];
  pallet?: { number?: string | number } | null;
  boxesInPallet?: Item[];
}

type Kind = 'pack' | 'box';

/** The text of a load failure for the operator. */
export function loadErrorText(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  if (!message) return fallback;
  return message.includes('No handler registered') ? 'Internal Error: IPC Handler missing. Please restart app.' : message;
}

export default function DeleteItemsDialog({ isOpen, onClose, onDeleted, nomenclatureId }: DeleteItemsDialogProps) {
  const { t } = useTexts();
  const [tab, setTab] = useState<'packs' | 'boxes'>('packs');
  const [content, setContent] = useState<PalletContent | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<{ kind: Kind; id: Item['id']; message: string } | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      const bridge = desktopBridge();
      const reply = nomenclatureId === null || nomenclatureId === undefined
        ? await bridge?.invoke('get-open-pallet-content')
        : await bridge?.invoke('get-open-pallet-content', nomenclatureId);
      setContent((reply as PalletContent) ?? null);
    } catch (failure) {
      setError(loadErrorText(failure, t('delete.errorLoad')));
    } finally {
      setLoading(false);
    }
  }, [nomenclatureId, t]);

  useEffect(() => {
    if (isOpen) void load();
  }, [isOpen, load]);

  if (!isOpen) return null;

  const remove = async () => {
    if (!confirm) return;
    const { kind, id } = confirm;
    try {
      await desktopBridge()?.invoke(kind === 'pack' ? 'delete-pack' : 'delete-box', id);
      await load();
      onDeleted?.();
      setConfirm(null);
    } catch (failure) {
      setConfirm(null);
      const message = failure instanceof Error ? failure.message : String(failure);
      window.alert(`${t(kind === 'pack' ? 'delete.errorDeletePack' : 'delete.errorDeleteBox')}${message}`);
    }
  };

  const weight = (value: number | null | undefined) => `${(value ?? 0).toFixed(3)} ${t('ws.kg')}`;
  const packs = content?.packsInCurrentBox ?? [];
  const boxes = content?.boxesInPallet ?? [];

  const itemRow = (item: Item, kind: Kind) => {
    const deleted = item.status === 'Deleted';
    const badge = deleted ? t('delete.deleted') : kind === 'box' ? (item.status === 'Open' ? t('delete.open') : t('delete.closed')) : null;
    return (
      <li key={String(item.id)} data-item-id={String(item.id)} className="flex items-center gap-3 py-2">
        <span className="font-mono font-semibold">{item.number}</span>
        {badge && (
          <span className={`rounded-full px-2 py-0.5 text-xs font-semibold ${deleted ? 'bg-red-100 text-red-700' : 'bg-neutral-200 text-neutral-700 dark:bg-neutral-700 dark:text-neutral-200'}`}>{badge}</span>
        )}
        <span className="flex-1 text-sm text-neutral-500">
          {t('delete.weight')}: <span className="font-mono">{weight(item.weight_netto)}</span>
        </span>
        {!deleted && (
          <button
            type="button"
            aria-label={t('ws.delete')}
            className="flex min-h-11 items-center gap-1 text-red-600"
            onClick={() => setConfirm({ kind, id: item.id, message: t(kind === 'pack' ? 'delete.confirmPack' : 'delete.confirmBox') })}
          >
            <Trash2 size={18} />
          </button>
        )}
      </li>
    );
  };

  return (
    <Modal layer={300} className="flex h-[85vh] w-full max-w-2xl flex-col p-5">
      <DialogHeader title={t('delete.title')} onClose={onClose} />
      <div className="mb-3 flex gap-2" role="tablist">
        {(['packs', 'boxes'] as const).map((id) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)} className={`min-h-11 flex-1 ${tab === id ? '!bg-emerald-600 text-white' : ''}`}>
            {t(id === 'packs' ? 'delete.currentBoxTab' : 'delete.currentPalletTab')}
          </button>
        ))}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {loading ? (
          <div className="flex items-center justify-center gap-2 p-8 text-neutral-500">
            <Loader2 size={18} className="animate-spin" /> {t('delete.loading')}
          </div>
        ) : error ? (
          <div role="alert" className="p-6 text-center text-red-600">{error}</div>
        ) : tab === 'packs' ? (
          content?.openBox ? (
            <>
              <div className="mb-2 text-sm text-neutral-500">
                {t('delete.currentBox')}: <b className="font-mono">{content.openBox.number}</b> · {t('delete.totalPacks')}: <b>{packs.length}</b>
              </div>
              <ul className="divide-y divide-neutral-200 dark:divide-neutral-800">{packs.map((pack) => itemRow(pack, 'pack'))}</ul>
            </>
          ) : (
            <div className="p-6 text-center text-neutral-500">{t('delete.noOpenBox')}</div>
          )
        ) : content?.pallet ? (
          <>
            <div className="mb-2 text-sm text-neutral-500">
              {t('delete.currentPallet')}: <b className="font-mono">{content.pallet.number}</b> · {t('delete.totalBoxes')}: <b>{boxes.length}</b>
            </div>
            <ul className="divide-y divide-neutral-200 dark:divide-neutral-800">{boxes.map((box) => itemRow(box, 'box'))}</ul>
          </>
        ) : (
          <div className="p-6 text-center text-neutral-500">{t('delete.noOpenPallet')}</div>
        )}
      </div>
      {confirm && (
        <Modal layer={310} className="w-full max-w-md p-6">
          <h3 className="mb-2 text-lg font-semibold">{t('delete.title')}?</h3>
          <p className="mb-5 text-neutral-600 dark:text-neutral-300">{confirm.message}</p>
          <div className="flex gap-2">
            <button type="button" className="h-12 flex-1" onClick={() => setConfirm(null)}>
              {t('ws.cancel')}
            </button>
            <button type="button" className="h-12 flex-1 !bg-red-600 font-semibold text-white" onClick={() => void remove()}>
              {t('ws.delete')}
            </button>
          </div>
        </Modal>
      )}
    </Modal>
  );
}
